#include "kivo/pipe_posix.h"

#include "kivo/bugcheck.h"
#include "kivo/exception.h"

#include <cerrno>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

namespace Kivo {

namespace {

// Blocks SIGPIPE for the calling thread while it writes, and takes back the
// signal a write to a reader-less pipe raised, so that such a write ends in
// EPIPE and never ends the process, whatever the process's disposition.
class SigPipeSuppressor
{
public:
    SigPipeSuppressor()
    {
        sigemptyset(&_set);
        sigaddset(&_set, SIGPIPE);
        sigset_t pending;
        sigemptyset(&pending);
        sigpending(&pending);
        // A SIGPIPE that was pending before belongs to someone else.
        _wasPending = sigismember(&pending, SIGPIPE) == 1;
        pthread_sigmask(SIG_BLOCK, &_set, &_saved);
    }

    ~SigPipeSuppressor() { pthread_sigmask(SIG_SETMASK, &_saved, nullptr); }

    SigPipeSuppressor(const SigPipeSuppressor&) = delete;
    SigPipeSuppressor& operator=(const SigPipeSuppressor&) = delete;

    // Called after EPIPE: removes the signal that write raised for us.
    void discardRaisedSignal()
    {
        if (_wasPending)
            return;
        const struct timespec noWait = {0, 0};
        while (sigtimedwait(&_set, nullptr, &noWait) == -1 && errno == EINTR)
        {
        }
    }

private:
    sigset_t _set;
    sigset_t _saved;
    bool _wasPending;
};

} // namespace

PipeImpl::PipeImpl() : _readHandle(INVALID_HANDLE_VALUE), _writeHandle(INVALID_HANDLE_VALUE)
{
    int fds[2];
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
    return static_cast<int>(n);
}

int PipeImpl::writeData(const void* buffer, int length)
{
    KIVO_ASSERT(_writeHandle != INVALID_HANDLE_VALUE);
    KIVO_ASSERT(length >= 0);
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
