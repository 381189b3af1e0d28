#include "kivo/refcountedobject.h"

namespace Kivo {

void RefCountedObject::release() const
{
    // Test the value the decrement returned, never a separate read, so two
    // threads dropping the last two references cannot both delete.
    if (--_counter == 0)
        delete this;
}

} // namespace Kivo
