#ifndef KIVO_MUTEX_H
#define KIVO_MUTEX_H

#include "kivo/exception.h"
#include "kivo/mutex_posix.h"
#include "kivo/scopedlock.h"

namespace Kivo {

// A recursive, thread-owned lock: the owner may lock it again and must
// unlock it as many times. Take it through ScopedLock.
class Mutex : private MutexImpl
{
public:
    using ScopedLock = Kivo::ScopedLock<Mutex>;

    Mutex();
    ~Mutex();

    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    // Throws SystemException("cannot lock mutex") on failure.
    void lock() { lockImpl(); }
    // Tries to acquire the lock within the time limit; false on time-out.
    bool tryLock(long milliseconds) { return tryLockImpl(milliseconds); }
    // Acquires the lock only when it is free now.
    bool tryLock() { return tryLockImpl(); }
    void unlock() { unlockImpl(); }
};

// Same as Mutex on this platform; kept as its own type so that code can
// name the cheaper lock where it suffices.
class FastMutex : private MutexImpl
{
public:
    using ScopedLock = Kivo::ScopedLock<FastMutex>;

    FastMutex();
    ~FastMutex();

    FastMutex(const FastMutex&) = delete;
    FastMutex& operator=(const FastMutex&) = delete;

    void lock() { lockImpl(); }
    bool tryLock(long milliseconds) { return tryLockImpl(milliseconds); }
    bool tryLock() { return tryLockImpl(); }
    void unlock() { unlockImpl(); }
};

// A lock that does nothing, for templates that take a lock type where no
// locking is needed.
class NullMutex
{
public:
    using ScopedLock = Kivo::ScopedLock<NullMutex>;

    void lock() {}
    bool tryLock(long) { return true; }
    bool tryLock() { return true; }
    void unlock() {}
};

} // namespace Kivo

#endif
