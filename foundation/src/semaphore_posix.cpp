/*
 * Implements a counting semaphore: _n holds the free units, from 0 to _max, and changes only under
 * _mutex. setImpl adds a unit and wakes one waiter; the waits sleep until a unit is there and take
 * it.
 */
#include "kivo/semaphore_posix.h"

#include "condition_posix.h"
#include "kivo/exception.h"

namespace Kivo {

SemaphoreImpl::SemaphoreImpl(int n, int max) : _n(n), _max(max)
{
    if (!PosixSync::initMutexAndCondition(_mutex, _cond))
        throw SystemException("cannot create semaphore");
}

SemaphoreImpl::~SemaphoreImpl()
{
    pthread_cond_destroy(&_cond);
    pthread_mutex_destroy(&_mutex);
}

void SemaphoreImpl::setImpl()
{
    if (pthread_mutex_lock(&_mutex) != 0)
        throw SystemException("cannot signal semaphore");
    PosixSync::MutexGuard guard(_mutex);
    // A full semaphore refuses the signal and keeps its count.
    if (_n >= _max)
        throw SystemException("cannot signal semaphore");
    ++_n;
    if (pthread_cond_signal(&_cond) != 0)
        throw SystemException("cannot signal semaphore");
}

void SemaphoreImpl::waitImpl()
{
    if (pthread_mutex_lock(&_mutex) != 0)
        throw SystemException("wait for semaphore failed");
    PosixSync::MutexGuard guard(_mutex);
    // Checked again after each wake-up, which may be spurious or come after another thread took
    // the unit.
    while (_n < 1)
    {
        if (pthread_cond_wait(&_cond, &_mutex) != 0)
            throw SystemException("wait for semaphore failed");
    }
    --_n;
}

bool SemaphoreImpl::waitImpl(long milliseconds)
{
    // The added millisecond means that even a wait of 0 gets a deadline slightly ahead.
    const struct timespec deadline = WaitTime::deadlineAfter(Int64(milliseconds) + 1);
    if (pthread_mutex_lock(&_mutex) != 0)
        throw SystemException("wait for semaphore failed");
    PosixSync::MutexGuard guard(_mutex);
    int error = 0;
    bool available = PosixSync::waitUntil(_cond, _mutex, deadline, [this] { return _n > 0; }, error);
    if (error != 0)
        throw SystemException("wait for semaphore failed");
    // On a timeout the count stays untouched and false is returned.
    if (available)
        --_n;
    return available;
}

} // namespace Kivo
