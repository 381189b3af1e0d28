#ifndef KIVO_SHAREDSTREAM_POSIX_H
#define KIVO_SHAREDSTREAM_POSIX_H

#include <sys/stat.h>
#include <unistd.h>

#include <streambuf>

namespace Kivo
{
namespace PosixFiles
{

// Whether an open file is a character device, pipe or socket (/dev/null,
// /dev/full, a terminal, the standard streams): one node that every process
// shares, with no content of its own. Such a node is neither locked against
// other writers (that would keep a second program from writing there at
// all), nor truncated, nor synced; the system refuses the last two on it.
inline bool isSharedStream(int fd)
{
    struct stat st;
    return ::fstat(fd, &st) == 0 && (S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode));
}

// Flushes what the buffer holds (where it was written) and closes the
// descriptor, which is -1 afterwards; false when either failed. Never
// throws: it runs in destructors.
inline bool flushAndClose(std::streambuf& buffer, bool written, int& fd)
{
    bool success = true;
    try
    {
        success = !written || buffer.pubsync() == 0;
    }
    catch (...)
    {
        // Told to the caller through the result.
        success = false;
    }
    if (::close(fd) != 0)
        success = false;
    fd = -1;
    return success;
}

} // namespace PosixFiles
} // namespace Kivo

#endif
