#ifndef KIVO_BASICEVENT_H
#define KIVO_BASICEVENT_H

#include "kivo/abstractdelegate.h"
#include "kivo/abstractevent.h"
#include "kivo/defaultstrategy.h"

namespace Kivo {

// The event most classes raise: delegates are called in the order they were
// added. An event whose notifications carry no data takes const EventArgs.
template <class TArgs, class TMutex = FastMutex>
class BasicEvent
    : public AbstractEvent<TArgs, DefaultStrategy<TArgs, AbstractDelegate<TArgs>>, AbstractDelegate<TArgs>, TMutex>
{
};

} // namespace Kivo

#endif
