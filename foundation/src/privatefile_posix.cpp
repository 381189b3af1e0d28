/*
 * Opens log files with narrow permissions and offers an output stream that writes to a newly
 * created one. The stream's buffer removes any old entry, creates the file through
 * openPrivateFile() and writes its blocks to the descriptor.
 */
#include "privatefile_posix.h"

#include "kivo/exception.h"
#include "kivo/file.h"
#include "sharedstream_posix.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace Kivo
{
namespace PosixFiles
{

namespace
{

const mode_t PRIVATE_FILE_MODE = 0640;

// A root-owned link to a device, pipe or socket, as /dev/stderr is: the
// one kind of link a log may be written through.
int openSharedStreamLink(const std::string& path, int flags)
{
    struct stat link;
    if (::lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode) || link.st_uid != 0)
        return -1;
    // O_NOFOLLOW is left out so that the link is followed, and the creation flags are removed so
    // that a dangling link creates nothing. The check that follows looks at the opened descriptor.
    int fd = ::open(path.c_str(), (flags & ~(O_CREAT | O_EXCL)) | O_CLOEXEC);
    if (fd >= 0 && isSharedStream(fd))
        return fd;
    if (fd >= 0)
        ::close(fd);
    return -1;
}

} // namespace

int openPrivateFile(const std::string& path, int flags)
{
    int fd = ::open(path.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, PRIVATE_FILE_MODE);
    if (fd < 0)
    {
        // With O_NOFOLLOW, ELOOP is how open reports a link at the name.
        if (errno != ELOOP)
            return -1;
        fd = openSharedStreamLink(path, flags);
        // Restored because the calls made for the link may have changed errno.
        errno = ELOOP;
        return fd;
    }
    // A file another hand left writable for everyone loses that right.
    struct stat st;
    // Only the owner's regular files are changed: mode 0666 becomes 0664.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & S_IWOTH) && st.st_uid == ::geteuid())
        ::fchmod(fd, st.st_mode & 07777 & ~mode_t(S_IWOTH));
    return fd;
}

PrivateFileStreamBuf::PrivateFileStreamBuf(const std::string& path)
    : BufferedStreamBuf(8192, std::ios::out), _path(path), _fd(-1)
{
    if (::unlink(path.c_str()) != 0 && errno != ENOENT)
        throw CreateFileException(path, errno);
    // O_EXCL makes this fail if an entry has appeared at the name since the unlink.
    _fd = openPrivateFile(path, O_WRONLY | O_CREAT | O_EXCL);
    if (_fd < 0)
        throw CreateFileException(path, errno);
}

PrivateFileStreamBuf::~PrivateFileStreamBuf()
{
    close();
}

bool PrivateFileStreamBuf::close()
{
    return _fd < 0 || flushAndClose(*this, true, _fd);
}

int PrivateFileStreamBuf::writeToDevice(const char* buffer, std::streamsize length)
{
    std::streamsize done = 0;
    while (done < length)
    {
        ssize_t n = ::write(_fd, buffer + done, std::size_t(length - done));
        if (n < 0)
        {
            if (errno == EINTR)
                continue;
            throw WriteFileException(_path, errno);
        }
        // A write may take only part of the block, so the next one starts after the bytes already
        // written.
        done += n;
    }
    return int(length);
}

PrivateFileOutputStream::PrivateFileOutputStream(const std::string& path) : std::ostream(nullptr), _buf(path)
{
    // The base class is built before _buf, so it starts with a null buffer, which sets badbit;
    // attaching the real one here clears it.
    rdbuf(&_buf);
}

void PrivateFileOutputStream::close()
{
    if (!_buf.close())
        setstate(std::ios::badbit);
}

} // namespace PosixFiles
} // namespace Kivo
