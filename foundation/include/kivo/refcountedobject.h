#ifndef KIVO_REFCOUNTEDOBJECT_H
#define KIVO_REFCOUNTEDOBJECT_H

#include "kivo/atomiccounter.h"

namespace Kivo {

// Base class of intrusively counted objects. A new object has a count of
// one, held by its creator; release() deletes the object when the count
// drops to exactly zero. Objects are never deleted directly.
class RefCountedObject
{
public:
    RefCountedObject() : _counter(1) {}

    RefCountedObject(const RefCountedObject&) = delete;
    RefCountedObject& operator=(const RefCountedObject&) = delete;

    void duplicate() const { ++_counter; }

    void release() const
    {
        // Test the value the decrement returned, never a separate read, so
        // two threads dropping the last two references cannot both delete.
        if (--_counter == 0)
            delete this;
    }

    int referenceCount() const { return _counter.value(); }

protected:
    virtual ~RefCountedObject() = default;

private:
    mutable AtomicCounter _counter;
};

} // namespace Kivo

#endif
