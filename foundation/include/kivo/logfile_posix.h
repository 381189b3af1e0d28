#ifndef KIVO_LOGFILE_POSIX_H
#define KIVO_LOGFILE_POSIX_H

#include "kivo/timestamp.h"
#include "kivo/types.h"

#include <string>

namespace Kivo
{

// The platform half of LogFile on Linux: a descriptor opened for appending
// on the first write and locked against other writers with flock, so a
// second writer of the same file is refused while readers are not. A
// device, pipe or socket (/dev/stderr, say) is shared, never locked. A new
// file is made 0640; a symbolic link at the path is not followed (but for a
// root-owned one to a shared stream), so the open fails on a planted link.
class LogFileImpl
{
public:
    LogFileImpl(const LogFileImpl&) = delete;
    LogFileImpl& operator=(const LogFileImpl&) = delete;

protected:
    explicit LogFileImpl(const std::string& path);
    ~LogFileImpl();

    void writeImpl(const std::string& text, bool flush);
    UInt64 sizeImpl() const;
    Timestamp creationDateImpl() const { return _creationDate; }
    const std::string& pathImpl() const { return _path; }

private:
    void open();
    // A non-empty file's creation time, an empty one's modification time: a
    // file emptied or made anew under an old name can keep an old birth time.
    void determineCreationDate();

    std::string _path;
    int _fd;
    // A write failed after part of a line was written.
    bool _partial;
    // The path names a device, pipe or socket that every process shares:
    // neither locked nor synced.
    bool _sharedStream;
    Timestamp _creationDate;
};

} // namespace Kivo

#endif
