#ifndef KIVO_WAITTIME_POSIX_H
#define KIVO_WAITTIME_POSIX_H

#include <time.h>

#include "kivo/types.h"

namespace Kivo {
namespace WaitTime {

// The monotonic instant `milliseconds` from now, for pthread_cond_timedwait
// on a condition variable that uses CLOCK_MONOTONIC: bounded waits measure
// time on the monotonic clock, so a change of the wall clock neither cuts
// them short nor stretches them.
inline struct timespec deadlineAfter(Int64 milliseconds)
{
    struct timespec ts;
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    if (milliseconds < 0)
        milliseconds = 0;
    ts.tv_sec += static_cast<time_t>(milliseconds / 1000);
    ts.tv_nsec += static_cast<long>((milliseconds % 1000) * 1000000);
    if (ts.tv_nsec >= 1000000000)
    {
        ts.tv_nsec -= 1000000000;
        ++ts.tv_sec;
    }
    return ts;
}

} // namespace WaitTime
} // namespace Kivo

#endif
