#ifndef KIVO_FIFOSTRATEGY_H
#define KIVO_FIFOSTRATEGY_H

#include "kivo/defaultstrategy.h"

namespace Kivo {

// Calls the delegates strictly first added, first called. The default
// strategy already keeps that order; this type names the guarantee.
template <class TArgs, class TDelegate>
class FIFOStrategy : public DefaultStrategy<TArgs, TDelegate>
{
};

} // namespace Kivo

#endif
