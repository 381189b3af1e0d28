/*
 * Connects a bidirectional stream buffer to a POSIX file descriptor. open() obtains the
 * descriptor, locks it for writing and truncates the file if asked; after that readFromDevice()
 * and writeToDevice() move bytes between memory and the file, and the seek functions write out
 * pending output before they move the file offset. _fd is negative while no file is open, and the
 * transfer and seek functions test it first. _pos follows the file offset after each transfer or
 * seek.
 */
#include "kivo/filestreambuf.h"

#include "kivo/bugcheck.h"
#include "kivo/file.h"
#include "sharedstream_posix.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

namespace Kivo
{

FileStreamBuf::FileStreamBuf()
    : BufferedBidirectionalStreamBuf(BUFFER_SIZE, std::ios::in | std::ios::out), _fd(-1), _pos(0)
{
}

FileStreamBuf::~FileStreamBuf()
{
    close();
}

void FileStreamBuf::open(const std::string& path, std::ios::openmode mode)
{
    // The buffer has to be closed before it can be opened on another file.
    KIVO_ASSERT(_fd == -1);
    _path = path;
    _pos = 0;
    setOpenMode(mode);
    resetBuffers();

    // With O_CLOEXEC the descriptor is not inherited by a program started through exec.
    int flags = O_CLOEXEC;
    if ((mode & std::ios::in) && (mode & std::ios::out))
        flags |= O_RDWR;
    else if (mode & std::ios::out)
        flags |= O_WRONLY;
    else
        flags |= O_RDONLY;
    // Mode in alone needs an existing file, while in | out creates a missing one. The flags leave
    // out O_TRUNC, because truncation has to wait for the lock.
    if (mode & (std::ios::out | std::ios::trunc))
        flags |= O_CREAT;

    int fd = ::open(path.c_str(), flags, 0666);
    if (fd < 0)
        File::handleLastError(path);
    const bool sharedStream = PosixFiles::isSharedStream(fd);
    // LOCK_NB makes a second writer fail at once instead of waiting. A shared stream is neither
    // locked nor truncated.
    if ((mode & std::ios::out) && !sharedStream)
    {
        // One writer at a time; the file is truncated only once this open
        // holds the lock, so a refused writer never damages the file.
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
        {
            // close() may change errno, so the cause of the failure is saved across it.
            int error = errno;
            ::close(fd);
            errno = error;
            File::handleLastError(path);
        }
    }
    if ((mode & std::ios::trunc) && !sharedStream && ::ftruncate(fd, 0) != 0)
    {
        int error = errno;
        ::close(fd);
        errno = error;
        File::handleLastError(path);
    }
    // The member takes the descriptor after the lock and truncation steps but before the seek,
    // which rejects a negative _fd.
    _fd = fd;
    if (mode & (std::ios::ate | std::ios::app))
        seekoff(0, std::ios::end, mode);
}

bool FileStreamBuf::close()
{
    if (_fd < 0)
        return true;
    const bool success = PosixFiles::flushAndClose(*this, (openMode() & std::ios::out) != 0, _fd);
    resetBuffers();
    return success;
}

int FileStreamBuf::readFromDevice(char* buffer, std::streamsize length)
{
    if (_fd < 0 || !(openMode() & std::ios::in))
        return -1;
    // Reads and writes share one file offset, so pending output goes to the file before the read
    // moves that offset.
    if (openMode() & std::ios::out)
        sync();
    ssize_t n;
    // A signal can interrupt the call before any byte has arrived; the read is then repeated.
    do
    {
        n = ::read(_fd, buffer, static_cast<std::size_t>(length));
    } while (n < 0 && errno == EINTR);
    if (n < 0)
        File::handleLastError(_path);
    _pos += UInt64(n);
    return static_cast<int>(n);
}

int FileStreamBuf::writeToDevice(const char* buffer, std::streamsize length)
{
    if (_fd < 0 || !(openMode() & std::ios::out))
        return -1;
    // Each append goes to the end as it is now, even after a seek or after the file has grown.
    if (openMode() & std::ios::app)
    {
        off_t end = ::lseek(_fd, 0, SEEK_END);
        if (end < 0)
            File::handleLastError(_path);
        _pos = UInt64(end);
    }
    std::streamsize left = length;
    // write() may accept fewer bytes than asked: of 4096 bytes, 1000 may go out first and the next
    // round offers the other 3096.
    while (left > 0)
    {
        ssize_t n = ::write(_fd, buffer, static_cast<std::size_t>(left));
        if (n < 0)
        {
            if (errno == EINTR)
                continue;
            File::handleLastError(_path);
        }
        buffer += n;
        left -= n;
        _pos += UInt64(n);
    }
    return static_cast<int>(length);
}

std::streampos FileStreamBuf::seekoff(std::streamoff off, std::ios::seekdir dir, std::ios::openmode which)
{
    const std::streampos invalid(std::streamoff(-1));
    if (_fd < 0 || !(which & openMode()))
        return invalid;
    // Pending output that cannot be written must not be dropped by the seek.
    if ((openMode() & std::ios::out) && sync() != 0)
        return invalid;

    // The file offset is ahead of the reader by the characters still unread in the get area. With
    // 100 bytes read and 30 consumed, a seek by 0 from the current position becomes lseek(-70) and
    // lands on 30. The count must be taken before resetBuffers() discards the area.
    std::streamoff readAhead = 0;
    if (which & std::ios::in)
        readAhead = egptr() - gptr();
    resetBuffers();

    int whence = SEEK_SET;
    if (dir == std::ios::cur)
    {
        whence = SEEK_CUR;
        off -= readAhead;
    }
    else if (dir == std::ios::end)
    {
        whence = SEEK_END;
    }
    off_t result = ::lseek(_fd, off_t(off), whence);
    if (result < 0)
        File::handleLastError(_path);
    _pos = UInt64(result);
    return std::streampos(std::streamoff(result));
}

// The target is absolute, so unread characters need no correction as they do in seekoff().
std::streampos FileStreamBuf::seekpos(std::streampos pos, std::ios::openmode which)
{
    const std::streampos invalid(std::streamoff(-1));
    if (_fd < 0 || !(which & openMode()))
        return invalid;
    if ((openMode() & std::ios::out) && sync() != 0)
        return invalid;
    resetBuffers();
    off_t result = ::lseek(_fd, off_t(std::streamoff(pos)), SEEK_SET);
    if (result < 0)
        File::handleLastError(_path);
    _pos = UInt64(result);
    return std::streampos(std::streamoff(result));
}

} // namespace Kivo
