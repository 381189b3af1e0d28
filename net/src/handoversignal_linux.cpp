#include "handoversignal.h"

#include <cerrno>
#include <ctime>
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace Kivo
{
namespace Net
{

namespace
{

// Sleeps while the word holds the value, at most the relative time (none
// when null); returns early on a wake-up, a signal, or when the value
// differs already.
void futexWait(std::atomic<int>& word, int value, const struct timespec* pTimeout)
{
    ::syscall(SYS_futex, reinterpret_cast<int*>(&word), FUTEX_WAIT_PRIVATE, value, pTimeout, nullptr, 0);
}

void futexWakeOne(std::atomic<int>& word)
{
    ::syscall(SYS_futex, reinterpret_cast<int*>(&word), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
}

} // namespace

void HandOverSignal::set()
{
    // The waiter may return, and end the signal's life, as soon as it sees
    // the state: the wake-up after that only names the address, and a
    // thread that sleeps on the same address later takes it as spurious.
    if (_state.exchange(SET, std::memory_order_acq_rel) == SLEEPING)
        futexWakeOne(_state);
}

bool HandOverSignal::waitFor(std::chrono::milliseconds time)
{
    // A time of 0 is a look, not the "no limit" of a time-out setting.
    return waitUntil(time.count() > 0 ? Deadline::after(Timespan(time.count() * Timespan::MILLISECONDS))
                                      : Deadline::at(MonotonicClock::now()));
}

void HandOverSignal::wait()
{
    waitUntil(Deadline::never());
}

bool HandOverSignal::waitUntil(Deadline deadline)
{
    for (;;)
    {
        int state = UNSET;
        if (!_state.compare_exchange_strong(state, SLEEPING, std::memory_order_acquire) && state == SET)
            return true;
        struct timespec timeout = {0, 0};
        if (!deadline.isNever())
        {
            const Timespan::TimeDiff left = deadline.remaining().totalMicroseconds();
            if (left <= 0)
                return _state.load(std::memory_order_acquire) == SET;
            timeout.tv_sec = time_t(left / Timespan::SECONDS);
            timeout.tv_nsec = long(left % Timespan::SECONDS) * 1000;
        }
        futexWait(_state, SLEEPING, deadline.isNever() ? nullptr : &timeout);
    }
}

} // namespace Net
} // namespace Kivo
