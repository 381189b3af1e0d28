// Drovik TCP connection: the wake-up of a waiting caller on a futex word.
#include "connectionwake.h"

#include <ctime>
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace Kivo
{
namespace Drovik
{
namespace TCP
{

void ConnectionWake::set()
{
    // The waiter may return, and reuse or end the word, as soon as it sees
    // the state: the wake-up after that only names the address, and a
    // thread sleeping on it later takes it as a reason to look again.
    if (_state.exchange(SET, std::memory_order_acq_rel) == SLEEPING)
        ::syscall(SYS_futex, reinterpret_cast<int*>(&_state), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
}

bool ConnectionWake::waitUntil(const Kivo::Deadline& deadline)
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
            const Kivo::Timespan::TimeDiff left = deadline.remaining().totalMicroseconds();
            if (left <= 0)
            {
                // Given up, unless the set came meanwhile.
                state = SLEEPING;
                if (_state.compare_exchange_strong(state, UNSET, std::memory_order_acquire))
                    return false;
                continue;
            }
            timeout.tv_sec = time_t(left / Kivo::Timespan::SECONDS);
            timeout.tv_nsec = long(left % Kivo::Timespan::SECONDS) * 1000;
        }
        ::syscall(SYS_futex, reinterpret_cast<int*>(&_state), FUTEX_WAIT_PRIVATE, int(SLEEPING),
                  deadline.isNever() ? nullptr : &timeout, nullptr, 0);
    }
}

} // namespace TCP
} // namespace Drovik
} // namespace Kivo
