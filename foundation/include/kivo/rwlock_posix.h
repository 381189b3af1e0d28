#ifndef KIVO_RWLOCK_POSIX_H
#define KIVO_RWLOCK_POSIX_H

#include "kivo/foundation.h"

#include <pthread.h>

namespace Kivo {

// The platform part of RWLock: counters guarded by a mutex, with one
// condition for readers and one for writers. A writer that has announced
// itself keeps new readers out.
class RWLockImpl
{
protected:
    RWLockImpl();
    ~RWLockImpl();

    void readLockImpl();
    bool tryReadLockImpl();
    void writeLockImpl();
    bool tryWriteLockImpl();
    void unlockImpl();

private:
    RWLockImpl(const RWLockImpl&) = delete;
    RWLockImpl& operator=(const RWLockImpl&) = delete;

    void lockMutex();

    pthread_mutex_t _mutex;
    pthread_cond_t _readCond;  // readers may enter
    pthread_cond_t _writeCond; // nobody holds the lock
    int _readers;              // holders of the lock, a writer included
    int _writersWaiting;       // writers announced but not yet in
    int _writers;              // 1 while a writer holds the lock
};

} // namespace Kivo

#endif
