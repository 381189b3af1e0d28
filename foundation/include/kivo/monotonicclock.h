#ifndef KIVO_MONOTONICCLOCK_H
#define KIVO_MONOTONICCLOCK_H

#include "kivo/timespan.h"
#include "kivo/types.h"

#include <chrono>
#include <limits>

namespace Kivo
{

// The one clock of deadlines, expiries and rates: monotonic, so that a step
// of the wall clock neither ends a wait early nor makes one endless. Its
// values count microseconds from a start that stays put while the process
// runs; they mean nothing outside it. Every time-out setting takes 0 as "no
// limit", which deadlineAfter turns into NEVER.
class MonotonicClock
{
public:
    using TimeVal = Int64;

    // Later than any deadline.
    static constexpr TimeVal NEVER = std::numeric_limits<TimeVal>::max();

    // Now, in microseconds.
    static TimeVal now()
    {
        return std::chrono::duration_cast<std::chrono::microseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }

    // The deadline of a time-out that begins now; NEVER for 0 (or less):
    // no limit, and for one that ends past the clock's range.
    static TimeVal deadlineAfter(const Timespan& timeout)
    {
        const TimeVal span = timeout.totalMicroseconds();
        if (span <= 0)
            return NEVER;
        // A time-out too long to add to now is as good as none.
        const TimeVal start = now();
        return span >= NEVER - start ? NEVER : start + span;
    }
};

} // namespace Kivo

#endif
