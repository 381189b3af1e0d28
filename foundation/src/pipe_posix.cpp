/*
 * Owns the two descriptors of an anonymous pipe and moves bytes through them with blocking calls.
 * Each end can be closed on its own, and the destructor closes what is left. Reading or writing
 * requires that end to be open.
 */
#include "kivo/pipe_posix.h"

#include "kivo/bugcheck.h"
#include "kivo/exception.h"
#include "kivo/sigpipesuppressor_posix.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace Kivo
{

PipeImpl::PipeImpl() : _readHandle(INVALID_HANDLE_VALUE), _writeHandle(INVALID_HANDLE_VALUE)
{
    int fds[2];
    // Close-on-exec is set as the pipe is made, so a program started by another thread cannot
    // inherit the ends in between.
    if (pipe2(fds, O_CLOEXEC) != 0)
        throw CreateFileException("anonymous pipe");
    _readHandle = fds[0];
    _writeHandle = fds[1];
}

PipeImpl::~PipeImpl()
{
    closeReadEnd();
    closeWriteEnd();
}

int PipeImpl::readData(void* buffer, int length)
{
    KIVO_ASSERT(_readHandle != INVALID_HANDLE_VALUE);
    KIVO_ASSERT(length >= 0);
    ssize_t n;
    do
    {
        n = ::read(_readHandle, buffer, static_cast<size_t>(length));
    } while (n < 0 && errno == EINTR);
    if (n < 0)
        throw ReadFileException("anonymous pipe");
    // May be less than length; for a non-zero length, 0 means end of file, with no write end left
    // open.
    return static_cast<int>(n);
}

int PipeImpl::writeData(const void* buffer, int length)
{
    KIVO_ASSERT(_writeHandle != INVALID_HANDLE_VALUE);
    KIVO_ASSERT(length >= 0);
    // Must outlive the loop: writing to a pipe without a reader raises SIGPIPE, which by default
    // ends the process.
    SigPipeSuppressor suppressor;
    const char* p = static_cast<const char*>(buffer);
    int remaining = length;
    // A blocking write may still be cut short by a signal; the caller asked
    // for all of it.
    while (remaining > 0)
    {
        ssize_t n = ::write(_writeHandle, p, static_cast<size_t>(remaining));
        if (n < 0)
        {
            if (errno == EINTR)
                continue;
            if (errno == EPIPE)
                suppressor.discardRaisedSignal();
            throw WriteFileException("anonymous pipe");
        }
        // If 6 of 10 bytes were taken, the next round writes the remaining 4.
        p += n;
        remaining -= static_cast<int>(n);
    }
    return length;
}

void PipeImpl::closeReadEnd()
{
    if (_readHandle != INVALID_HANDLE_VALUE)
    {
        ::close(_readHandle);
        _readHandle = INVALID_HANDLE_VALUE;
    }
}

void PipeImpl::closeWriteEnd()
{
    if (_writeHandle != INVALID_HANDLE_VALUE)
    {
        ::close(_writeHandle);
        _writeHandle = INVALID_HANDLE_VALUE;
    }
}

} // namespace Kivo
