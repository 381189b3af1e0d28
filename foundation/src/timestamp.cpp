/*
 * Keeps a moment as microseconds read from the real-time clock and converts it to and from a file
 * time split into two 32-bit halves. Elapsed time is measured against a fresh clock reading, so it
 * turns negative if the clock is set back.
 */
#include "kivo/timestamp.h"

#include <time.h>

namespace Kivo {

Timestamp::Timestamp()
{
    update();
}

void Timestamp::update()
{
    struct timespec ts;
    ::clock_gettime(CLOCK_REALTIME, &ts);
    _ts = TimeVal(ts.tv_sec) * resolution() + ts.tv_nsec / 1000;
}

Timestamp Timestamp::fromFileTime(UInt32 fileTimeLow, UInt32 fileTimeHigh)
{
    Int64 fileTime = Int64((UInt64(fileTimeHigh) << 32) | fileTimeLow);
    // Ten file time units make one microsecond; the division drops any remainder.
    return Timestamp((fileTime - FILETIME_EPOCH_OFFSET) / 10);
}

void Timestamp::toFileTime(UInt32& fileTimeLow, UInt32& fileTimeHigh) const
{
    UInt64 fileTime = UInt64(_ts * 10 + FILETIME_EPOCH_OFFSET);
    fileTimeLow = UInt32(fileTime & 0xFFFFFFFFULL);
    fileTimeHigh = UInt32(fileTime >> 32);
}

Timestamp::TimeDiff Timestamp::elapsed() const
{
    return Timestamp() - *this;
}

bool Timestamp::isElapsed(TimeDiff interval) const
{
    return elapsed() >= interval;
}

} // namespace Kivo
