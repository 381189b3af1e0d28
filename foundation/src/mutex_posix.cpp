#include "kivo/mutex_posix.h"

#include "kivo/exception.h"
#include "kivo/monotonicclock.h"
#include "waittime_posix.h"

#include <errno.h>
#include <time.h>

namespace Kivo {

namespace {

// Pause between attempts of a bounded tryLock.
const long TRY_LOCK_PAUSE_MS = 5;

void pause(long milliseconds)
{
    struct timespec ts = {0, milliseconds * 1000000L};
    while (::nanosleep(&ts, &ts) != 0 && errno == EINTR)
    {
    }
}

} // namespace

MutexImpl::MutexImpl()
{
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    int rc = pthread_mutex_init(&_mutex, &attr);
    pthread_mutexattr_destroy(&attr);
    if (rc != 0)
        throw SystemException("cannot create mutex");
}

MutexImpl::~MutexImpl()
{
    pthread_mutex_destroy(&_mutex);
}

void MutexImpl::lockImpl()
{
    if (pthread_mutex_lock(&_mutex) != 0)
        throw SystemException("cannot lock mutex");
}

bool MutexImpl::tryLockImpl()
{
    int rc = pthread_mutex_trylock(&_mutex);
    if (rc == 0)
        return true;
    if (rc == EBUSY)
        return false;
    throw SystemException("cannot lock mutex");
}

bool MutexImpl::tryLockImpl(long milliseconds)
{
    // The first attempt is made at once; after that the lock is polled at a
    // fixed pause until the limit has passed on the monotonic clock.
    const Int64 start = MonotonicClock::now();
    const Int64 limit = Int64(milliseconds) * 1000;
    for (;;)
    {
        if (tryLockImpl())
            return true;
        pause(TRY_LOCK_PAUSE_MS);
        if (MonotonicClock::now() - start >= limit)
            return false;
    }
}

void MutexImpl::unlockImpl()
{
    pthread_mutex_unlock(&_mutex);
}

} // namespace Kivo
