#ifndef KIVO_SHAREDSTREAM_POSIX_H
#define KIVO_SHAREDSTREAM_POSIX_H

#include <sys/stat.h>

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

} // namespace PosixFiles
} // namespace Kivo

#endif
