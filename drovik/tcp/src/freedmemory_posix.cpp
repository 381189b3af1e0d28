// Returning freed heap memory to the system, with the C library's trim.
#include "freedmemory.h"

#include "kivo/monotonicclock.h"

#include <atomic>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace Kivo
{
namespace Drovik
{
namespace TCP
{

namespace
{

// When the release asked for is due (monotonic µs); 0 while none is.
std::atomic<Kivo::MonotonicClock::TimeVal> releaseDue{0};

} // namespace

void releaseFreedMemoryAfter(const Kivo::Timespan& delay)
{
    const Kivo::MonotonicClock::TimeVal due = Kivo::MonotonicClock::now() + delay.totalMicroseconds();
    Kivo::MonotonicClock::TimeVal current = releaseDue.load();
    while (current < due && !releaseDue.compare_exchange_weak(current, due))
    {
    }
}

bool releaseDueFreedMemory()
{
    Kivo::MonotonicClock::TimeVal due = releaseDue.load();
    if (due == 0 || Kivo::MonotonicClock::now() < due || !releaseDue.compare_exchange_strong(due, 0))
        return false;
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
    return true;
}

} // namespace TCP
} // namespace Drovik
} // namespace Kivo
