/*
 * Implements a reader/writer lock with one mutex, three counters and a condition for each side.
 * Waiting writers announce themselves in _writersWaiting, which holds back new readers so that
 * writers are not starved. A thread holding a read lock must therefore not ask for another: with a
 * writer waiting, each would wait for the other.
 */
#include "kivo/rwlock_posix.h"

#include "condition_posix.h"
#include "kivo/bugcheck.h"
#include "kivo/exception.h"

namespace Kivo {

namespace {

// How long tryWriteLock waits for the lock to become free.
const long TRY_WRITE_LOCK_MS = 1;

} // namespace

RWLockImpl::RWLockImpl() : _readers(0), _writersWaiting(0), _writers(0)
{
    if (!PosixSync::initMutexAndCondition(_mutex, _readCond))
        throw SystemException("cannot create reader/writer lock");
    pthread_condattr_t attr;
    pthread_condattr_init(&attr);
    // Timed waits on this condition need the clock their deadline is taken from, and a monotonic
    // one ignores changes to the system time.
    pthread_condattr_setclock(&attr, CLOCK_MONOTONIC);
    int rc = pthread_cond_init(&_writeCond, &attr);
    pthread_condattr_destroy(&attr);
    if (rc != 0)
    {
        // The destructor does not run when a constructor throws, so the finished parts are
        // released here.
        pthread_cond_destroy(&_readCond);
        pthread_mutex_destroy(&_mutex);
        throw SystemException("cannot create reader/writer lock");
    }
}

RWLockImpl::~RWLockImpl()
{
    pthread_cond_destroy(&_writeCond);
    pthread_cond_destroy(&_readCond);
    pthread_mutex_destroy(&_mutex);
}

void RWLockImpl::lockMutex()
{
    if (pthread_mutex_lock(&_mutex) != 0)
        throw SystemException("cannot lock reader/writer lock");
}

void RWLockImpl::readLockImpl()
{
    lockMutex();
    // Takes over the mutex locked above and releases it on return or throw.
    PosixSync::MutexGuard guard(_mutex);
    while (_writers != 0 || _writersWaiting != 0)
    {
        if (pthread_cond_wait(&_readCond, &_mutex) != 0)
            throw SystemException("cannot lock reader/writer lock");
    }
    KIVO_ASSERT_DEBUG(_writers == 0);
    ++_readers;
}

bool RWLockImpl::tryReadLockImpl()
{
    lockMutex();
    PosixSync::MutexGuard guard(_mutex);
    if (_writers != 0 || _writersWaiting != 0)
        return false;
    ++_readers;
    return true;
}

void RWLockImpl::writeLockImpl()
{
    lockMutex();
    PosixSync::MutexGuard guard(_mutex);
    ++_writersWaiting;
    while (_readers != 0)
    {
        if (pthread_cond_wait(&_writeCond, &_mutex) != 0)
        {
            // Withdraw the announcement so waiting readers are not kept out.
            if (--_writersWaiting == 0)
                pthread_cond_broadcast(&_readCond);
            throw SystemException("cannot lock reader/writer lock");
        }
    }
    --_writersWaiting;
    // A writer counts as a reader too, so _readers == 0 alone means that the lock is free.
    ++_readers;
    ++_writers;
    KIVO_ASSERT_DEBUG(_writers == 1);
}

bool RWLockImpl::tryWriteLockImpl()
{
    // Taken before the mutex is locked, so time spent getting the mutex counts as well.
    const struct timespec deadline = WaitTime::deadlineAfter(TRY_WRITE_LOCK_MS);
    lockMutex();
    PosixSync::MutexGuard guard(_mutex);
    ++_writersWaiting;
    int error = 0;
    bool free = PosixSync::waitUntil(_writeCond, _mutex, deadline, [this] { return _readers == 0; }, error);
    --_writersWaiting;
    if (!free)
    {
        // Readers may have gone to sleep because of this announcement. If a writer holds the lock,
        // its unlock wakes them instead.
        if (_writersWaiting == 0 && _writers == 0)
            pthread_cond_broadcast(&_readCond);
        if (error != 0)
            throw SystemException("cannot lock reader/writer lock");
        return false;
    }
    ++_readers;
    ++_writers;
    return true;
}

void RWLockImpl::unlockImpl()
{
    if (pthread_mutex_lock(&_mutex) != 0)
        throw SystemException("cannot unlock reader/writer lock");
    PosixSync::MutexGuard guard(_mutex);
    // Serves both kinds of holder: when a reader unlocks, this is zero already.
    _writers = 0;
    if (_readers > 0)
        --_readers;
    if (_readers == 0)
        pthread_cond_broadcast(&_writeCond);
    // While a writer waits, woken readers would only go back to sleep.
    if (_writersWaiting == 0)
        pthread_cond_broadcast(&_readCond);
}

} // namespace Kivo
