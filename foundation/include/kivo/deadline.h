#ifndef KIVO_DEADLINE_H
#define KIVO_DEADLINE_H

#include "kivo/monotonicclock.h"
#include "kivo/timespan.h"

#include <algorithm>
#include <chrono>

namespace Kivo
{

// The moment a wait, a time-out or an expiry ends, on the monotonic clock.
// Every deadline of the project is one of these: a value type that is cheap
// to copy and compare, with "no limit" spelled once, as Deadline::never().
// It converts to what the waits of the platform take (a steady_clock time
// point for condition variables, milliseconds for poll and epoll) at the
// place of the wait, never before.
class Deadline
{
public:
    using TimeVal = MonotonicClock::TimeVal;

    // No limit.
    constexpr Deadline() = default;

    static constexpr Deadline never() { return Deadline(); }

    // The deadline of a time-out that begins now; never() for 0 or less,
    // which every time-out setting takes as "no limit".
    static Deadline after(const Timespan& timeout)
    {
        return Deadline(MonotonicClock::deadlineAfter(timeout));
    }

    // The deadline of a delay that begins now, where 0 or less means at once
    // (a look without waiting, a task due now), not "no limit" as in after().
    static Deadline within(const Timespan& delay)
    {
        const TimeVal start = MonotonicClock::now();
        const TimeVal span = std::max<TimeVal>(0, delay.totalMicroseconds());
        return Deadline(span >= MonotonicClock::NEVER - start ? MonotonicClock::NEVER : start + span);
    }

    // A deadline at a value of MonotonicClock::now().
    static constexpr Deadline at(TimeVal monotonicMicroseconds) { return Deadline(monotonicMicroseconds); }

    constexpr bool isNever() const { return _at == MonotonicClock::NEVER; }

    // The deadline in MonotonicClock microseconds; MonotonicClock::NEVER for never().
    constexpr TimeVal value() const { return _at; }

    bool hasPassed() const { return !isNever() && MonotonicClock::now() >= _at; }

    // What is left of it: zero once it has passed; Timespan(NEVER) for never().
    Timespan remaining() const
    {
        if (isNever())
            return Timespan(MonotonicClock::NEVER);
        return Timespan(std::max<TimeVal>(0, _at - MonotonicClock::now()));
    }

    // What is left, in whole milliseconds rounded up (so that a wait does not
    // wake just before its deadline and spin), as poll and epoll take it: -1
    // for never(), at most maxMilliseconds.
    int remainingMilliseconds(int maxMilliseconds = 0x7FFFFFFF) const
    {
        if (isNever())
            return -1;
        const TimeVal left = std::max<TimeVal>(0, _at - MonotonicClock::now());
        const TimeVal ms = (left + 999) / 1000;
        return ms >= maxMilliseconds ? maxMilliseconds : static_cast<int>(ms);
    }

    // The same moment as a steady_clock time point, for wait_until; the
    // clock's latest time point for never().
    std::chrono::steady_clock::time_point timePoint() const
    {
        using Clock = std::chrono::steady_clock;
        if (isNever())
            return Clock::time_point::max();
        return Clock::time_point(std::chrono::duration_cast<Clock::duration>(std::chrono::microseconds(_at)));
    }

    // The earlier of the two.
    static constexpr Deadline earliest(Deadline a, Deadline b) { return a._at <= b._at ? a : b; }

    friend constexpr bool operator==(Deadline a, Deadline b) { return a._at == b._at; }
    friend constexpr bool operator!=(Deadline a, Deadline b) { return a._at != b._at; }
    friend constexpr bool operator<(Deadline a, Deadline b) { return a._at < b._at; }
    friend constexpr bool operator<=(Deadline a, Deadline b) { return a._at <= b._at; }
    friend constexpr bool operator>(Deadline a, Deadline b) { return a._at > b._at; }
    friend constexpr bool operator>=(Deadline a, Deadline b) { return a._at >= b._at; }

private:
    constexpr explicit Deadline(TimeVal at) : _at(at) {}

    TimeVal _at = MonotonicClock::NEVER;
};

} // namespace Kivo

#endif
