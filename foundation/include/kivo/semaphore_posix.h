#ifndef KIVO_SEMAPHORE_POSIX_H
#define KIVO_SEMAPHORE_POSIX_H

#include "kivo/foundation.h"

#include <pthread.h>

namespace Kivo {

// The platform part of Semaphore: a count and a maximum guarded by a mutex,
// with a condition variable on the monotonic clock.
class SemaphoreImpl
{
protected:
    SemaphoreImpl(int n, int max);
    ~SemaphoreImpl();

    void setImpl();
    void waitImpl();
    bool waitImpl(long milliseconds);

private:
    SemaphoreImpl(const SemaphoreImpl&) = delete;
    SemaphoreImpl& operator=(const SemaphoreImpl&) = delete;

    int _n;
    int _max;
    pthread_mutex_t _mutex;
    pthread_cond_t _cond;
};

} // namespace Kivo

#endif
