#ifndef KIVO_RWLOCK_H
#define KIVO_RWLOCK_H

#include "kivo/exception.h"
#include "kivo/rwlock_posix.h"

namespace Kivo {

class ScopedRWLock;

// A lock for many readers or one writer, preferring writers: once a writer
// waits, new readers wait too, so readers cannot keep a writer out. Not
// re-entrant.
class RWLock : private RWLockImpl
{
public:
    using ScopedLock = ScopedRWLock;

    RWLock();
    ~RWLock();

    RWLock(const RWLock&) = delete;
    RWLock& operator=(const RWLock&) = delete;

    void readLock() { readLockImpl(); }
    // False when a writer holds the lock or waits for it.
    bool tryReadLock() { return tryReadLockImpl(); }
    void writeLock() { writeLockImpl(); }
    // False when the lock could not be had within about a millisecond.
    bool tryWriteLock() { return tryWriteLockImpl(); }
    // Releases a read or a write lock.
    void unlock() { unlockImpl(); }
};

// Holds a read or write lock for the life of a scope.
class ScopedRWLock
{
public:
    ScopedRWLock(RWLock& rwl, bool write = false) : _rwl(rwl)
    {
        if (write)
            _rwl.writeLock();
        else
            _rwl.readLock();
    }
    ~ScopedRWLock() { _rwl.unlock(); }

    ScopedRWLock(const ScopedRWLock&) = delete;
    ScopedRWLock& operator=(const ScopedRWLock&) = delete;

private:
    RWLock& _rwl;
};

// Scoped read and write locks, for readability at the lock site.
class ScopedReadRWLock : public ScopedRWLock
{
public:
    explicit ScopedReadRWLock(RWLock& rwl) : ScopedRWLock(rwl, false) {}
};

class ScopedWriteRWLock : public ScopedRWLock
{
public:
    explicit ScopedWriteRWLock(RWLock& rwl) : ScopedRWLock(rwl, true) {}
};

} // namespace Kivo

#endif
