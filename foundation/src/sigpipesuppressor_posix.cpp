/*
 * Blocks SIGPIPE for the calling thread from construction to destruction, so both must happen on
 * one thread. A SIGPIPE raised in between stays pending until discardRaisedSignal takes it;
 * otherwise it arrives when the old mask returns.
 */
#include "kivo/sigpipesuppressor_posix.h"

#include <cerrno>
#include <ctime>
#include <pthread.h>

namespace Kivo
{

SigPipeSuppressor::SigPipeSuppressor()
{
    sigemptyset(&_set);
    sigaddset(&_set, SIGPIPE);
    sigset_t pending;
    sigemptyset(&pending);
    sigpending(&pending);
    _wasPending = sigismember(&pending, SIGPIPE) == 1;
    pthread_sigmask(SIG_BLOCK, &_set, &_saved);
}

SigPipeSuppressor::~SigPipeSuppressor()
{
    pthread_sigmask(SIG_SETMASK, &_saved, nullptr);
}

void SigPipeSuppressor::discardRaisedSignal()
{
    // One pending before construction came from elsewhere and is left.
    if (_wasPending)
        return;
    const struct timespec noWait = {0, 0};
    while (sigtimedwait(&_set, nullptr, &noWait) == -1 && errno == EINTR)
    {
    }
}

} // namespace Kivo
