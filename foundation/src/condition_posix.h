#ifndef KIVO_CONDITION_POSIX_H
#define KIVO_CONDITION_POSIX_H

#include "waittime_posix.h"

#include <errno.h>
#include <pthread.h>

namespace Kivo {
namespace PosixSync {

// Initialises a mutex and a condition variable whose timed waits use the
// monotonic clock; false when either cannot be created.
inline bool initMutexAndCondition(pthread_mutex_t& mutex, pthread_cond_t& cond)
{
    if (pthread_mutex_init(&mutex, nullptr) != 0)
        return false;
    pthread_condattr_t attr;
    pthread_condattr_init(&attr);
    pthread_condattr_setclock(&attr, CLOCK_MONOTONIC);
    int rc = pthread_cond_init(&cond, &attr);
    pthread_condattr_destroy(&attr);
    if (rc != 0)
    {
        pthread_mutex_destroy(&mutex);
        return false;
    }
    return true;
}

// Waits on cond (with mutex held) until ready() holds or the monotonic
// deadline passes; returns ready(). Throws nothing; a failing wait returns
// through the errorCode argument.
template <class Ready>
bool waitUntil(pthread_cond_t& cond, pthread_mutex_t& mutex, const struct timespec& deadline, Ready ready,
               int& errorCode)
{
    errorCode = 0;
    while (!ready())
    {
        int rc = pthread_cond_timedwait(&cond, &mutex, &deadline);
        if (rc == ETIMEDOUT)
            return ready();
        if (rc != 0)
        {
            errorCode = rc;
            return false;
        }
    }
    return true;
}

// Releases a locked pthread mutex at the end of a scope.
class MutexGuard
{
public:
    explicit MutexGuard(pthread_mutex_t& mutex) : _mutex(mutex) {}
    ~MutexGuard() { pthread_mutex_unlock(&_mutex); }

    MutexGuard(const MutexGuard&) = delete;
    MutexGuard& operator=(const MutexGuard&) = delete;

private:
    pthread_mutex_t& _mutex;
};

} // namespace PosixSync
} // namespace Kivo

#endif
