#ifndef KIVO_FIFOEVENT_H
#define KIVO_FIFOEVENT_H

#include "kivo/abstractdelegate.h"
#include "kivo/abstractevent.h"
#include "kivo/fifostrategy.h"

namespace Kivo {

// An event whose delegates are called first added, first called.
template <class TArgs, class TMutex = FastMutex>
class FIFOEvent
    : public AbstractEvent<TArgs, FIFOStrategy<TArgs, AbstractDelegate<TArgs>>, AbstractDelegate<TArgs>, TMutex>
{
};

} // namespace Kivo

#endif
