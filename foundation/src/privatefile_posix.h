#ifndef KIVO_PRIVATEFILE_POSIX_H
#define KIVO_PRIVATEFILE_POSIX_H

#include "kivo/bufferedstreambuf.h"

#include <ostream>
#include <string>

namespace Kivo
{
namespace PosixFiles
{

// Log files and their archives hold what a program chose to record. They are
// made owner read-write and group read (0640), never world-writable, and a
// symbolic link at their name is not followed: another local user who can
// write the log folder cannot aim them at a file of their choosing. The one
// link followed is a root-owned one to a shared stream, as /dev/stderr is.
// Returns the descriptor, or -1 with errno set (ELOOP for a refused link).
int openPrivateFile(const std::string& path, int flags);

// Writes a file made anew for this stream alone, with the rules above: an
// entry already at the name (a stale file, a planted link) is removed first
// and the file is created exclusively, so the stream never writes through a
// name someone else prepared. Failures raise the file exceptions.
class PrivateFileStreamBuf : public BufferedStreamBuf
{
public:
    explicit PrivateFileStreamBuf(const std::string& path);
    ~PrivateFileStreamBuf() override;

    // Flushes and closes; false when the final flush failed. Never throws.
    bool close();

private:
    int writeToDevice(const char* buffer, std::streamsize length) override;

    std::string _path;
    int _fd;
};

class PrivateFileOutputStream : public std::ostream
{
public:
    explicit PrivateFileOutputStream(const std::string& path);

    // Flushes and closes; sets badbit when the final flush failed.
    void close();

private:
    PrivateFileStreamBuf _buf;
};

} // namespace PosixFiles
} // namespace Kivo

#endif
