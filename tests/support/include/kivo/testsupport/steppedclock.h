#ifndef KIVO_TESTSUPPORT_STEPPEDCLOCK_H
#define KIVO_TESTSUPPORT_STEPPEDCLOCK_H

namespace Kivo
{
namespace Test
{

// Steps the wall clock of this process: from now on CLOCK_REALTIME reads
// the system's time plus the sum of all steps, in microseconds, as after an
// administrator or a time daemon set the clock. The monotonic clock is not
// touched. A test that uses it interposes clock_gettime for the whole
// process (the definition comes with this function), so it steps back to 0
// before it ends.
void stepWallClock(long long microseconds);

// Undoes every step while it lives.
class WallClockStep
{
public:
    explicit WallClockStep(long long microseconds) : _microseconds(microseconds)
    {
        stepWallClock(microseconds);
    }
    ~WallClockStep() { stepWallClock(-_microseconds); }

    WallClockStep(const WallClockStep&) = delete;
    WallClockStep& operator=(const WallClockStep&) = delete;

private:
    long long _microseconds;
};

} // namespace Test
} // namespace Kivo

#endif
