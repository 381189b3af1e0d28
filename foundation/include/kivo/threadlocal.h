#ifndef KIVO_THREADLOCAL_H
#define KIVO_THREADLOCAL_H

#include "kivo/foundation.h"

#include <map>

namespace Kivo {

// Base of the per-thread slots that hold the values of ThreadLocal
// variables; the storage deletes slots through it.
class TLSAbstractSlot
{
public:
    TLSAbstractSlot() = default;
    virtual ~TLSAbstractSlot() = default;

    TLSAbstractSlot(const TLSAbstractSlot&) = delete;
    TLSAbstractSlot& operator=(const TLSAbstractSlot&) = delete;
};

// One thread's value of one ThreadLocal<C>, default-constructed.
template <class C>
class TLSSlot : public TLSAbstractSlot
{
public:
    TLSSlot() : _value() {}

    C& value() { return _value; }

private:
    C _value;
};

// The values of every ThreadLocal variable for one thread, keyed by the
// variable's address. A thread started by a Thread owns its storage through
// that object; every other thread (the main thread among them) shares one
// process-wide storage, so such threads must not use thread-local variables
// at the same time.
class ThreadLocalStorage
{
public:
    ThreadLocalStorage();
    // Destroys every value held.
    ~ThreadLocalStorage();

    ThreadLocalStorage(const ThreadLocalStorage&) = delete;
    ThreadLocalStorage& operator=(const ThreadLocalStorage&) = delete;

    // The slot pointer for a key, inserted as null when the key is new.
    TLSAbstractSlot*& get(const void* key);

    // The calling thread's storage, created on first use.
    static ThreadLocalStorage& current();

    // Discards the calling Thread's storage with all its values; does
    // nothing in a thread the library did not start.
    static void clear();

private:
    std::map<const void*, TLSAbstractSlot*> _map;
};

// A variable with one value of C per thread, default-constructed on the
// thread's first access. The variable's address identifies it, so give it
// static storage duration: a variable that ends while threads still hold
// values would leave them behind under a reusable address.
template <class C>
class ThreadLocal
{
public:
    ThreadLocal() = default;
    ~ThreadLocal() = default;

    ThreadLocal(const ThreadLocal&) = delete;
    ThreadLocal& operator=(const ThreadLocal&) = delete;

    C* operator->() { return &get(); }
    C& operator*() { return get(); }

    // The calling thread's value; valid until its storage is cleared.
    C& get()
    {
        TLSAbstractSlot*& pSlot = ThreadLocalStorage::current().get(this);
        if (!pSlot)
            pSlot = new TLSSlot<C>;
        return static_cast<TLSSlot<C>*>(pSlot)->value();
    }
};

} // namespace Kivo

#endif
