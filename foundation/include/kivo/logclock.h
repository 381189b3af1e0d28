#ifndef KIVO_LOGCLOCK_H
#define KIVO_LOGCLOCK_H

#include "kivo/timestamp.h"

#include <functional>

namespace Kivo
{

// The wall clock that log rotation, timestamped archives and purging by age
// read. An empty clock reads the system's; tests pass one they control.
using LogClock = std::function<Timestamp()>;

// The current time on the clock, or the system time for an empty clock.
inline Timestamp logClockNow(const LogClock& clock)
{
    return clock ? clock() : Timestamp();
}

} // namespace Kivo

#endif
