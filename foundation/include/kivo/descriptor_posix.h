#ifndef KIVO_DESCRIPTOR_POSIX_H
#define KIVO_DESCRIPTOR_POSIX_H

#include <unistd.h>

namespace Kivo {

// Owns a file descriptor and closes it at the end of its scope unless it
// was released to a longer-lived owner.
class PosixDescriptor
{
public:
    explicit PosixDescriptor(int fd = -1) : _fd(fd) {}
    ~PosixDescriptor()
    {
        if (_fd >= 0)
            ::close(_fd);
    }
    PosixDescriptor(const PosixDescriptor&) = delete;
    PosixDescriptor& operator=(const PosixDescriptor&) = delete;

    int get() const { return _fd; }

    // Closes the descriptor held before and takes over fd.
    void reset(int fd)
    {
        if (_fd >= 0)
            ::close(_fd);
        _fd = fd;
    }

    // Gives the descriptor up to the caller.
    int release()
    {
        int fd = _fd;
        _fd = -1;
        return fd;
    }

private:
    int _fd;
};

} // namespace Kivo

#endif
