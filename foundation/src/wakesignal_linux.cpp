#include "kivo/wakesignal.h"

#include <ctime>
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace Kivo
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

void WakeSignal::set()
{
    // The waiter may return, and reuse the signal or end its life, as soon
    // as it sees the state: the wake-up after that only names the address,
    // and a thread that sleeps on the same address later takes it as a
    // spurious wake-up and looks again.
    if (_state.exchange(SET, std::memory_order_acq_rel) == SLEEPING)
        futexWakeOne(_state);
}

bool WakeSignal::waitUntil(const Deadline& deadline)
{
    for (;;)
    {
        int state = _state.load(std::memory_order_acquire);
        if (state == SET)
        {
            if (_state.compare_exchange_strong(state, UNSET, std::memory_order_acquire))
                return true;
            continue;
        }
        if (state == UNSET && !_state.compare_exchange_strong(state, SLEEPING, std::memory_order_acquire))
            continue;
        struct timespec timeout = {0, 0};
        if (!deadline.isNever())
        {
            const Timespan::TimeDiff left = deadline.remaining().totalMicroseconds();
            if (left <= 0)
            {
                // Given up, unless the set came meanwhile.
                state = SLEEPING;
                if (_state.compare_exchange_strong(state, UNSET, std::memory_order_acquire))
                    return false;
                continue;
            }
            timeout.tv_sec = time_t(left / Timespan::SECONDS);
            timeout.tv_nsec = long(left % Timespan::SECONDS) * 1000;
        }
        futexWait(_state, SLEEPING, deadline.isNever() ? nullptr : &timeout);
    }
}

} // namespace Kivo
