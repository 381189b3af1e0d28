#ifndef KIVO_AUTOPTR_H
#define KIVO_AUTOPTR_H

#include "kivo/exception.h"

#include <algorithm>

namespace Kivo {

// Holds a pointer to an intrusively counted object (one with duplicate()
// and release()) and keeps its count as the pointer is copied, assigned and
// destroyed. Constructing from a raw pointer takes over the caller's
// reference; pass shared = true to add one instead.
template <class C>
class AutoPtr
{
public:
    AutoPtr() : _ptr(nullptr) {}
    AutoPtr(C* ptr) : _ptr(ptr) {}
    AutoPtr(C* ptr, bool shared) : _ptr(ptr)
    {
        if (shared && _ptr)
            _ptr->duplicate();
    }
    AutoPtr(const AutoPtr& ptr) : _ptr(ptr._ptr)
    {
        if (_ptr)
            _ptr->duplicate();
    }
    template <class Other>
    AutoPtr(const AutoPtr<Other>& ptr) : _ptr(const_cast<Other*>(ptr.get()))
    {
        if (_ptr)
            _ptr->duplicate();
    }
    ~AutoPtr()
    {
        if (_ptr)
            _ptr->release();
    }

    AutoPtr& assign(C* ptr)
    {
        if (_ptr != ptr)
        {
            if (_ptr)
                _ptr->release();
            _ptr = ptr;
        }
        return *this;
    }
    AutoPtr& assign(C* ptr, bool shared)
    {
        if (_ptr != ptr)
        {
            if (_ptr)
                _ptr->release();
            _ptr = ptr;
            if (shared && _ptr)
                _ptr->duplicate();
        }
        return *this;
    }
    AutoPtr& assign(const AutoPtr& ptr)
    {
        if (&ptr != this)
        {
            // Take the new reference first: releasing the old object could
            // otherwise destroy the one being assigned.
            C* p = ptr._ptr;
            if (p)
                p->duplicate();
            if (_ptr)
                _ptr->release();
            _ptr = p;
        }
        return *this;
    }
    template <class Other>
    AutoPtr& assign(const AutoPtr<Other>& ptr)
    {
        return assign(AutoPtr(ptr));
    }

    AutoPtr& operator=(C* ptr) { return assign(ptr); }
    AutoPtr& operator=(const AutoPtr& ptr) { return assign(ptr); }
    template <class Other>
    AutoPtr& operator=(const AutoPtr<Other>& ptr)
    {
        return assign(ptr);
    }

    void swap(AutoPtr& ptr) { std::swap(_ptr, ptr._ptr); }

    // An AutoPtr of another class, sharing the object when it is one of
    // those, null otherwise.
    template <class Other>
    AutoPtr<Other> cast() const
    {
        Other* pOther = dynamic_cast<Other*>(_ptr);
        return AutoPtr<Other>(pOther, true);
    }

    C* operator->() { return deref(); }
    const C* operator->() const { return deref(); }
    C& operator*() { return *deref(); }
    const C& operator*() const { return *deref(); }

    C* get() { return _ptr; }
    const C* get() const { return _ptr; }

    // Gives up the held reference to the caller.
    C* duplicate()
    {
        if (_ptr)
            _ptr->duplicate();
        return _ptr;
    }

    bool isNull() const { return _ptr == nullptr; }
    explicit operator bool() const { return _ptr != nullptr; }
    bool operator!() const { return _ptr == nullptr; }

    bool operator==(const AutoPtr& ptr) const { return _ptr == ptr._ptr; }
    bool operator==(const C* ptr) const { return _ptr == ptr; }
    bool operator!=(const AutoPtr& ptr) const { return _ptr != ptr._ptr; }
    bool operator!=(const C* ptr) const { return _ptr != ptr; }
    bool operator<(const AutoPtr& ptr) const { return _ptr < ptr._ptr; }

private:
    C* deref() const
    {
        if (!_ptr)
            throw NullPointerException();
        return _ptr;
    }

    C* _ptr;
};

template <class C>
inline void swap(AutoPtr<C>& p1, AutoPtr<C>& p2)
{
    p1.swap(p2);
}

} // namespace Kivo

#endif
