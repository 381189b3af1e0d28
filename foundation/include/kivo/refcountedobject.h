#ifndef KIVO_REFCOUNTEDOBJECT_H
#define KIVO_REFCOUNTEDOBJECT_H

#include "kivo/atomiccounter.h"

namespace Kivo {

// Base class of intrusively counted objects. A new object has a count of
// one, held by its creator; release() deletes the object when the count
// drops to exactly zero. Objects are never deleted directly: sharing through
// the count is the interface, so the object deletes itself.
class RefCountedObject
{
public:
    RefCountedObject() : _counter(1) {}

    RefCountedObject(const RefCountedObject&) = delete;
    RefCountedObject& operator=(const RefCountedObject&) = delete;

    void duplicate() const { ++_counter; }

    // Deletes the object when this was the last reference.
    void release() const;

    int referenceCount() const { return _counter.value(); }

protected:
    virtual ~RefCountedObject() = default;

private:
    mutable AtomicCounter _counter;
};

} // namespace Kivo

#endif
