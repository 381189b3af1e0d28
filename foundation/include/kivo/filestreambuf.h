#ifndef KIVO_FILESTREAMBUF_H
#define KIVO_FILESTREAMBUF_H

#include "kivo/bufferedbidirectionalstreambuf.h"
#include "kivo/types.h"

#include <string>

namespace Kivo {

// The stream buffer of the file streams: one descriptor, read and written
// through separate 4 KiB blocks. Failures of the system calls raise the file
// exceptions with the path as message. A file open for writing takes an
// exclusive advisory lock, so a second writer is refused with a sharing
// violation while readers are not affected. A character device, pipe or
// socket (/dev/null, a terminal) is shared: never locked nor truncated.
class FileStreamBuf : public BufferedBidirectionalStreamBuf
{
public:
    FileStreamBuf();
    ~FileStreamBuf() override;

    FileStreamBuf(const FileStreamBuf&) = delete;
    FileStreamBuf& operator=(const FileStreamBuf&) = delete;

    // Opens the file: in reads an existing file; out creates it when missing
    // without truncating; trunc empties it; ate and app start at the end, and
    // app writes every flush at the end.
    void open(const std::string& path, std::ios::openmode mode);
    // Flushes and closes; false when the final flush failed. Never throws.
    bool close();

    bool isOpen() const { return _fd >= 0; }

    std::streampos seekoff(std::streamoff off, std::ios::seekdir dir,
                           std::ios::openmode which = std::ios::in | std::ios::out) override;
    std::streampos seekpos(std::streampos pos, std::ios::openmode which = std::ios::in | std::ios::out) override;

private:
    enum
    {
        BUFFER_SIZE = 4096
    };

    int readFromDevice(char* buffer, std::streamsize length) override;
    int writeToDevice(const char* buffer, std::streamsize length) override;

    std::string _path;
    int _fd;
    UInt64 _pos;
};

} // namespace Kivo

#endif
