#ifndef KIVO_SHAREDPTR_H
#define KIVO_SHAREDPTR_H

#include "kivo/atomiccounter.h"
#include "kivo/bugcheck.h"
#include "kivo/exception.h"

#include <algorithm>

namespace Kivo {

// The separately allocated count that SharedPtr objects sharing one object
// share.
class ReferenceCounter
{
public:
    ReferenceCounter() : _cnt(1) {}

    void duplicate() { ++_cnt; }
    // Returns the new count.
    int release() { return --_cnt; }
    int referenceCount() const { return _cnt.value(); }

private:
    AtomicCounter _cnt;
};

// Deletes the shared object when the last SharedPtr lets go of it.
template <class C>
class ReleasePolicy
{
public:
    static void release(C* pObj) { delete pObj; }
};

// Shared ownership of an object that has no count of its own. A counter is
// allocated for every object the pointer starts sharing (and for a default
// constructed pointer), so every SharedPtr owns a counter for its whole life.
template <class C, class RC = ReferenceCounter, class RP = ReleasePolicy<C>>
class SharedPtr
{
public:
    SharedPtr() : _pCounter(new RC), _ptr(nullptr) {}
    SharedPtr(C* ptr) : _pCounter(nullptr), _ptr(ptr)
    {
        try
        {
            _pCounter = new RC;
        }
        catch (...)
        {
            RP::release(ptr);
            throw;
        }
    }
    SharedPtr(const SharedPtr& ptr) : _pCounter(ptr._pCounter), _ptr(ptr._ptr) { _pCounter->duplicate(); }
    template <class Other, class OtherRP>
    SharedPtr(const SharedPtr<Other, RC, OtherRP>& ptr)
        : _pCounter(ptr._pCounter), _ptr(const_cast<Other*>(ptr.get()))
    {
        _pCounter->duplicate();
    }
    ~SharedPtr() { release(); }

    SharedPtr& assign(C* ptr)
    {
        if (get() != ptr)
        {
            // Allocate first, so a failure leaves this pointer unchanged.
            RC* pTmp = new RC;
            release();
            _pCounter = pTmp;
            _ptr = ptr;
        }
        return *this;
    }
    SharedPtr& assign(const SharedPtr& ptr)
    {
        if (&ptr != this)
        {
            SharedPtr tmp(ptr);
            swap(tmp);
        }
        return *this;
    }
    template <class Other, class OtherRP>
    SharedPtr& assign(const SharedPtr<Other, RC, OtherRP>& ptr)
    {
        if (ptr.get() != _ptr)
        {
            SharedPtr tmp(ptr);
            swap(tmp);
        }
        return *this;
    }

    SharedPtr& operator=(C* ptr) { return assign(ptr); }
    SharedPtr& operator=(const SharedPtr& ptr) { return assign(ptr); }
    template <class Other, class OtherRP>
    SharedPtr& operator=(const SharedPtr<Other, RC, OtherRP>& ptr)
    {
        return assign<Other>(ptr);
    }

    void swap(SharedPtr& ptr)
    {
        std::swap(_ptr, ptr._ptr);
        std::swap(_pCounter, ptr._pCounter);
    }

    C* operator->() { return deref(); }
    const C* operator->() const { return deref(); }
    C& operator*() { return *deref(); }
    const C& operator*() const { return *deref(); }

    C* get() { return _ptr; }
    const C* get() const { return _ptr; }

    bool isNull() const { return _ptr == nullptr; }
    explicit operator bool() const { return _ptr != nullptr; }
    bool operator!() const { return _ptr == nullptr; }

    bool operator==(const SharedPtr& ptr) const { return _ptr == ptr._ptr; }
    bool operator==(const C* ptr) const { return _ptr == ptr; }
    bool operator!=(const SharedPtr& ptr) const { return _ptr != ptr._ptr; }
    bool operator!=(const C* ptr) const { return _ptr != ptr; }
    bool operator<(const SharedPtr& ptr) const { return _ptr < ptr._ptr; }

    int referenceCount() const { return _pCounter->referenceCount(); }

private:
    C* deref() const
    {
        if (!_ptr)
            throw NullPointerException();
        return _ptr;
    }

    void release()
    {
        KIVO_ASSERT_DEBUG(_pCounter);
        if (_pCounter->release() == 0)
        {
            RP::release(_ptr);
            _ptr = nullptr;
            delete _pCounter;
            _pCounter = nullptr;
        }
    }

    RC* _pCounter;
    C* _ptr;

    template <class OtherC, class OtherRC, class OtherRP>
    friend class SharedPtr;
};

template <class C, class RC, class RP>
inline void swap(SharedPtr<C, RC, RP>& p1, SharedPtr<C, RC, RP>& p2)
{
    p1.swap(p2);
}

} // namespace Kivo

#endif
