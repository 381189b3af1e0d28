#ifndef KIVO_EVENTARGS_H
#define KIVO_EVENTARGS_H

#include "kivo/foundation.h"

namespace Kivo {

// The argument of events whose notifications carry no data, and the base of
// argument records that want a common polymorphic root.
class EventArgs
{
public:
    EventArgs();
    virtual ~EventArgs();
};

} // namespace Kivo

#endif
