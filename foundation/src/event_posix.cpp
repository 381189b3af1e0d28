/*
 * Implements an event as a flag guarded by a mutex, with a condition variable to wake the waiters.
 * Setting raises the flag and wakes all waiting threads; the flag stays up, so a set that comes
 * before the wait is not lost. With auto reset, the first waiter to get through lowers the flag
 * and the others go on waiting.
 */
#include "kivo/event_posix.h"

#include "condition_posix.h"
#include "kivo/exception.h"

namespace Kivo {

EventImpl::EventImpl(bool autoReset) : _auto(autoReset), _state(false)
{
    if (!PosixSync::initMutexAndCondition(_mutex, _cond))
        throw SystemException("cannot create event");
}

EventImpl::~EventImpl()
{
    pthread_cond_destroy(&_cond);
    pthread_mutex_destroy(&_mutex);
}

void EventImpl::setImpl()
{
    if (pthread_mutex_lock(&_mutex) != 0)
        throw SystemException("cannot signal event");
    // Takes charge of the mutex locked above, so the throw below releases it too.
    PosixSync::MutexGuard guard(_mutex);
    _state = true;
    if (pthread_cond_broadcast(&_cond) != 0)
        throw SystemException("cannot signal event");
}

void EventImpl::waitImpl()
{
    if (pthread_mutex_lock(&_mutex) != 0)
        throw SystemException("wait for event failed");
    PosixSync::MutexGuard guard(_mutex);
    // Checked again after each wakeup, since wakeups can be spurious and another waiter may
    // already have consumed an auto-reset event.
    while (!_state)
    {
        if (pthread_cond_wait(&_cond, &_mutex) != 0)
            throw SystemException("wait for event failed");
    }
    if (_auto)
        _state = false;
}

bool EventImpl::waitImpl(long milliseconds)
{
    // The limit is one millisecond longer than asked, as on the original
    // platform, so a wait of 0 still gives a setter a moment.
    const struct timespec deadline = WaitTime::deadlineAfter(Int64(milliseconds) + 1);
    if (pthread_mutex_lock(&_mutex) != 0)
        throw SystemException("wait for event failed");
    PosixSync::MutexGuard guard(_mutex);
    int error = 0;
    bool signalled = PosixSync::waitUntil(_cond, _mutex, deadline, [this] { return _state; }, error);
    if (error != 0)
        throw SystemException("wait for event failed");
    // A wait that timed out must leave the flag alone.
    if (signalled && _auto)
        _state = false;
    return signalled;
}

void EventImpl::resetImpl()
{
    if (pthread_mutex_lock(&_mutex) != 0)
        throw SystemException("cannot reset event");
    PosixSync::MutexGuard guard(_mutex);
    _state = false;
}

} // namespace Kivo
