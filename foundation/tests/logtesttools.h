#ifndef KIVO_TESTS_LOGTESTTOOLS_H
#define KIVO_TESTS_LOGTESTTOOLS_H

#include "kivo/datetime.h"
#include "kivo/logclock.h"

namespace Kivo
{
namespace Test
{

// A wall clock that moves only when the test moves it.
class ManualClock
{
public:
    explicit ManualClock(const Timestamp& now) : _now(now) {}

    void set(const Timestamp& now) { _now = now; }
    void advance(Timestamp::TimeDiff diff) { _now += diff; }
    LogClock clock()
    {
        return [this] { return _now; };
    }

private:
    Timestamp _now;
};

// The instant of a UTC date and time.
inline Timestamp utc(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
                     int millisecond = 0)
{
    return DateTime(year, month, day, hour, minute, second, millisecond).timestamp();
}

} // namespace Test
} // namespace Kivo

#endif
