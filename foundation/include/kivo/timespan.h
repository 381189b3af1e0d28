/*
 * Holds a length of time as one signed 64-bit count of microseconds and converts it to and from
 * days, hours, minutes and seconds. Constructors and assign() fold their components into that
 * count, and comparison and arithmetic then work on the plain integer. The accessors divide it
 * again on each call, so nothing is cached and equal lengths compare equal however they were
 * composed. There is no locking: an object changed by one thread while others use it needs outside
 * synchronization.
 */
#ifndef KIVO_TIMESPAN_H
#define KIVO_TIMESPAN_H

#include "kivo/foundation.h"

namespace Kivo {

// A signed length of time in microseconds. Components of a negative span
// are zero or negative: division truncates toward zero.
class Timespan
{
public:
    using TimeDiff = Int64;

    // Each unit builds on the one before in 64-bit arithmetic, which DAYS needs: 86,400,000,000
    // does not fit in 32 bits.
    static constexpr TimeDiff MILLISECONDS = 1000;
    static constexpr TimeDiff SECONDS = 1000 * MILLISECONDS;
    static constexpr TimeDiff MINUTES = 60 * SECONDS;
    static constexpr TimeDiff HOURS = 60 * MINUTES;
    static constexpr TimeDiff DAYS = 24 * HOURS;

    Timespan() : _span(0) {}
    // Not explicit, so a bare integer converts implicitly and counts as microseconds, not seconds.
    Timespan(TimeDiff microseconds) : _span(microseconds) {}
    // The parts are added with their signs: (-1, 500000) gives -500000, half a second below zero.
    Timespan(long seconds, long microseconds) : _span(TimeDiff(seconds) * SECONDS + microseconds) {}
    // The last argument is microseconds; no argument is held to its usual range.
    Timespan(int days, int hours, int minutes, int seconds, int microseconds)
        : _span(sum(days, hours, minutes, seconds, microseconds))
    {
    }
    Timespan(const Timespan& timespan) = default;

    Timespan& operator=(const Timespan& timespan) = default;
    Timespan& operator=(TimeDiff microseconds)
    {
        _span = microseconds;
        return *this;
    }
    Timespan& assign(int days, int hours, int minutes, int seconds, int microseconds)
    {
        _span = sum(days, hours, minutes, seconds, microseconds);
        return *this;
    }
    Timespan& assign(long seconds, long microseconds)
    {
        _span = TimeDiff(seconds) * SECONDS + microseconds;
        return *this;
    }
    void swap(Timespan& timespan)
    {
        TimeDiff tmp = _span;
        _span = timespan._span;
        timespan._span = tmp;
    }

    bool operator==(const Timespan& ts) const { return _span == ts._span; }
    bool operator!=(const Timespan& ts) const { return _span != ts._span; }
    bool operator>(const Timespan& ts) const { return _span > ts._span; }
    bool operator>=(const Timespan& ts) const { return _span >= ts._span; }
    bool operator<(const Timespan& ts) const { return _span < ts._span; }
    bool operator<=(const Timespan& ts) const { return _span <= ts._span; }

    bool operator==(TimeDiff microseconds) const { return _span == microseconds; }
    bool operator!=(TimeDiff microseconds) const { return _span != microseconds; }
    bool operator>(TimeDiff microseconds) const { return _span > microseconds; }
    bool operator>=(TimeDiff microseconds) const { return _span >= microseconds; }
    bool operator<(TimeDiff microseconds) const { return _span < microseconds; }
    bool operator<=(TimeDiff microseconds) const { return _span <= microseconds; }

    // Sums and differences are not range-checked; the caller keeps them within 64 bits, since
    // signed overflow is undefined.
    Timespan operator+(const Timespan& d) const { return Timespan(_span + d._span); }
    Timespan operator-(const Timespan& d) const { return Timespan(_span - d._span); }
    Timespan& operator+=(const Timespan& d)
    {
        _span += d._span;
        return *this;
    }
    Timespan& operator-=(const Timespan& d)
    {
        _span -= d._span;
        return *this;
    }
    Timespan operator+(TimeDiff microseconds) const { return Timespan(_span + microseconds); }
    Timespan operator-(TimeDiff microseconds) const { return Timespan(_span - microseconds); }
    Timespan& operator+=(TimeDiff microseconds)
    {
        _span += microseconds;
        return *this;
    }
    Timespan& operator-=(TimeDiff microseconds)
    {
        _span -= microseconds;
        return *this;
    }

    int days() const { return int(_span / DAYS); }
    // The remainder drops whole days: 25 hours read as days() 1 and hours() 1, while -90 minutes
    // read as hours() -1 and minutes() -30.
    int hours() const { return int((_span / HOURS) % 24); }
    // Truncated to 32 bits, as are totalMinutes() and totalSeconds().
    int totalHours() const { return int(_span / HOURS); }
    int minutes() const { return int((_span / MINUTES) % 60); }
    int totalMinutes() const { return int(_span / MINUTES); }
    int seconds() const { return int((_span / SECONDS) % 60); }
    int totalSeconds() const { return int(_span / SECONDS); }
    int milliseconds() const { return int((_span / MILLISECONDS) % 1000); }
    TimeDiff totalMilliseconds() const { return _span / MILLISECONDS; }
    // The remainder below a millisecond, not below a second: 1,234,567 gives seconds() 1,
    // milliseconds() 234 and microseconds() 567. To rebuild the span from its components, pass
    // milliseconds() * 1000 + microseconds() as the last argument.
    int microseconds() const { return int(_span % 1000); }
    TimeDiff totalMicroseconds() const { return _span; }

private:
    // Widens each component before multiplying and carries nothing separately, so 25 hours and -30
    // minutes simply add up to 24.5 hours. The result must fit in 64 bits, which limits days to
    // roughly 106 million either way.
    static TimeDiff sum(int days, int hours, int minutes, int seconds, int microseconds)
    {
        return TimeDiff(days) * DAYS + TimeDiff(hours) * HOURS + TimeDiff(minutes) * MINUTES +
               TimeDiff(seconds) * SECONDS + TimeDiff(microseconds);
    }

    TimeDiff _span;
};

// Lets an unqualified swap(a, b) find this overload through argument-dependent lookup.
inline void swap(Timespan& s1, Timespan& s2)
{
    s1.swap(s2);
}

} // namespace Kivo

#endif
