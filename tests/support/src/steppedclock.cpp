#include "kivo/testsupport/steppedclock.h"

#include <atomic>

#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

namespace
{

std::atomic<long long> wallOffset(0);

} // namespace

// Takes the place of the C library's clock_gettime in every test program
// that steps the clock: the system's clock is read with the system call
// itself, and the wall clock gets the steps added.
extern "C" int clock_gettime(clockid_t clock, struct timespec* pTime) noexcept
{
    const int result = static_cast<int>(::syscall(SYS_clock_gettime, clock, pTime));
    const long long offset = wallOffset.load(std::memory_order_relaxed);
    if (result != 0 || offset == 0 || (clock != CLOCK_REALTIME && clock != CLOCK_REALTIME_COARSE))
        return result;
    long long nanoseconds =
        static_cast<long long>(pTime->tv_sec) * 1000000000 + pTime->tv_nsec + offset * 1000;
    pTime->tv_sec = static_cast<time_t>(nanoseconds / 1000000000);
    pTime->tv_nsec = static_cast<long>(nanoseconds % 1000000000);
    return 0;
}

namespace Kivo
{
namespace Test
{

void stepWallClock(long long microseconds)
{
    wallOffset.fetch_add(microseconds);
}

} // namespace Test
} // namespace Kivo
