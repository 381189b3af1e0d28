#ifndef KIVO_MUTEX_POSIX_H
#define KIVO_MUTEX_POSIX_H

#include "kivo/foundation.h"

#include <pthread.h>

namespace Kivo {

// The platform part of Mutex and FastMutex: a recursive, thread-owned
// pthread mutex.
class MutexImpl
{
protected:
    MutexImpl();
    ~MutexImpl();

    void lockImpl();
    bool tryLockImpl();
    bool tryLockImpl(long milliseconds);
    void unlockImpl();

private:
    MutexImpl(const MutexImpl&) = delete;
    MutexImpl& operator=(const MutexImpl&) = delete;

    pthread_mutex_t _mutex;
};

} // namespace Kivo

#endif
