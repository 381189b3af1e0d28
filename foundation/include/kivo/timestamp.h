#ifndef KIVO_TIMESTAMP_H
#define KIVO_TIMESTAMP_H

#include "kivo/foundation.h"

#include <ctime>

namespace Kivo {

// An instant on the wall clock: microseconds since 1970-01-01 00:00:00 UTC.
// Converts to and from the UTC time base (100 ns since 1582-10-15) and
// Windows file times (100 ns since 1601-01-01).
class Timestamp
{
public:
    using TimeVal = Int64;    // microseconds since the Unix epoch
    using UtcTimeVal = Int64; // 100-nanosecond intervals since 1582-10-15
    using TimeDiff = Int64;   // difference in microseconds

    // 1582-10-15 and 1601-01-01 to 1970-01-01, in 100-nanosecond intervals.
    static constexpr UtcTimeVal UTC_EPOCH_OFFSET = 0x01B21DD213814000LL;
    static constexpr Int64 FILETIME_EPOCH_OFFSET = 0x019DB1DED53E8000LL;

    // The current time.
    Timestamp();
    Timestamp(TimeVal tv) : _ts(tv) {}
    Timestamp(const Timestamp& other) = default;
    Timestamp& operator=(const Timestamp& other) = default;
    Timestamp& operator=(TimeVal tv)
    {
        _ts = tv;
        return *this;
    }
    void swap(Timestamp& timestamp)
    {
        TimeVal tmp = _ts;
        _ts = timestamp._ts;
        timestamp._ts = tmp;
    }

    // Sets the value to the current time.
    void update();

    static Timestamp fromEpochTime(std::time_t t) { return Timestamp(TimeVal(t) * resolution()); }
    static Timestamp fromUtcTime(UtcTimeVal val) { return Timestamp((val - UTC_EPOCH_OFFSET) / 10); }
    static Timestamp fromFileTime(UInt32 fileTimeLow, UInt32 fileTimeHigh);
    void toFileTime(UInt32& fileTimeLow, UInt32& fileTimeHigh) const;

    bool operator==(const Timestamp& ts) const { return _ts == ts._ts; }
    bool operator!=(const Timestamp& ts) const { return _ts != ts._ts; }
    bool operator>(const Timestamp& ts) const { return _ts > ts._ts; }
    bool operator>=(const Timestamp& ts) const { return _ts >= ts._ts; }
    bool operator<(const Timestamp& ts) const { return _ts < ts._ts; }
    bool operator<=(const Timestamp& ts) const { return _ts <= ts._ts; }

    Timestamp operator+(TimeDiff d) const { return Timestamp(_ts + d); }
    Timestamp operator-(TimeDiff d) const { return Timestamp(_ts - d); }
    TimeDiff operator-(const Timestamp& ts) const { return _ts - ts._ts; }
    Timestamp& operator+=(TimeDiff d)
    {
        _ts += d;
        return *this;
    }
    Timestamp& operator-=(TimeDiff d)
    {
        _ts -= d;
        return *this;
    }

    std::time_t epochTime() const { return std::time_t(_ts / resolution()); }
    UtcTimeVal utcTime() const { return _ts * 10 + UTC_EPOCH_OFFSET; }
    TimeVal epochMicroseconds() const { return _ts; }

    // Microseconds from this instant to now.
    TimeDiff elapsed() const;
    // Whether at least the interval has passed since this instant.
    bool isElapsed(TimeDiff interval) const;

    // Units per second.
    static TimeDiff resolution() { return 1000000; }

private:
    TimeVal _ts;
};

inline void swap(Timestamp& s1, Timestamp& s2)
{
    s1.swap(s2);
}

} // namespace Kivo

#endif
