#ifndef KIVO_VOID_H
#define KIVO_VOID_H

#include "kivo/foundation.h"

namespace Kivo {

// An empty value: the result type of an active method whose member function
// has nothing to return, so such methods fit the same result machinery.
// All Void values are equal.
class Void
{
public:
    bool operator==(const Void&) const { return true; }
    bool operator!=(const Void&) const { return false; }
};

} // namespace Kivo

#endif
