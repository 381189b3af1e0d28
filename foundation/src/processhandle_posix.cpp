#include "kivo/process_posix.h"

#include "kivo/exception.h"
#include "kivo/scopedlock.h"

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <pthread.h>
#include <sys/wait.h>

namespace Kivo {

namespace {

int exitCodeOf(int status)
{
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return status;
}

void* reapChild(void* arg)
{
    const pid_t pid = static_cast<pid_t>(reinterpret_cast<std::intptr_t>(arg));
    int status;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR)
    {
    }
    return nullptr;
}

// A dropped handle's child that is still running gets a small detached
// thread that waits for it, so it does not stay a zombie once it ends.
void reapInBackground(pid_t pid)
{
    pthread_attr_t attr;
    if (pthread_attr_init(&attr) != 0)
        return;
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    pthread_t thread;
    pthread_create(&thread, &attr, reapChild, reinterpret_cast<void*>(static_cast<std::intptr_t>(pid)));
    pthread_attr_destroy(&attr);
}

} // namespace

ProcessHandleImpl::ProcessHandleImpl(PID pid) : _pid(pid), _reaped(false), _exitCode(0) {}

ProcessHandleImpl::~ProcessHandleImpl()
{
    if (_reaped)
        return;
    int status;
    pid_t result;
    do
    {
        result = waitpid(static_cast<pid_t>(_pid), &status, WNOHANG);
    } while (result < 0 && errno == EINTR);
    if (result == 0)
        reapInBackground(static_cast<pid_t>(_pid));
}

int ProcessHandleImpl::wait()
{
    ScopedLock<FastMutex> waitLock(_waitMutex);
    {
        ScopedLock<FastMutex> lock(_stateMutex);
        if (_reaped)
            return _exitCode;
    }
    // Wait for the end without reaping, outside the state lock, so kill()
    // is not held up; the child stays a zombie and keeps its id meanwhile.
    siginfo_t info;
    while (waitid(P_PID, static_cast<id_t>(_pid), &info, WEXITED | WNOWAIT) != 0)
    {
        if (errno != EINTR)
            throw SystemException("Wait failed for process", std::to_string(_pid));
    }
    ScopedLock<FastMutex> lock(_stateMutex);
    int status;
    pid_t result;
    do
    {
        result = waitpid(static_cast<pid_t>(_pid), &status, 0);
    } while (result < 0 && errno == EINTR);
    if (result != static_cast<pid_t>(_pid))
        throw SystemException("Cannot get exit code for process", std::to_string(_pid));
    _reaped = true;
    _exitCode = exitCodeOf(status);
    return _exitCode;
}

void ProcessHandleImpl::kill()
{
    ScopedLock<FastMutex> lock(_stateMutex);
    // Once reaped, the id may already name another process.
    if (!_reaped && ::kill(static_cast<pid_t>(_pid), SIGKILL) != 0)
        throw SystemException("cannot kill process");
}

} // namespace Kivo
