#ifndef KIVO_SCOPEDLOCK_H
#define KIVO_SCOPEDLOCK_H

namespace Kivo {

// Holds a lock for the life of a scope, so an exception thrown while the lock
// is held releases it.
template <class M>
class ScopedLock
{
public:
    explicit ScopedLock(M& mutex) : _mutex(mutex) { _mutex.lock(); }
    ~ScopedLock() { _mutex.unlock(); }

    ScopedLock() = delete;
    ScopedLock(const ScopedLock&) = delete;
    ScopedLock& operator=(const ScopedLock&) = delete;

private:
    M& _mutex;
};

// A scoped lock that can be released before the end of its scope (typically
// before calling out); the release happens exactly once.
template <class M>
class UnlockableScopedLock
{
public:
    explicit UnlockableScopedLock(M& mutex) : _pMutex(&mutex) { _pMutex->lock(); }
    ~UnlockableScopedLock() { unlock(); }

    void unlock()
    {
        if (_pMutex)
        {
            _pMutex->unlock();
            _pMutex = nullptr;
        }
    }

    UnlockableScopedLock() = delete;
    UnlockableScopedLock(const UnlockableScopedLock&) = delete;
    UnlockableScopedLock& operator=(const UnlockableScopedLock&) = delete;

private:
    M* _pMutex;
};

} // namespace Kivo

#endif
