// Drovik TCP connection: the wake-up of one thread that waits for frames of
// its own, on a single futex word.
#ifndef KIVO_DROVIK_TCP_CONNECTIONWAKE_H
#define KIVO_DROVIK_TCP_CONNECTIONWAKE_H

#include "kivo/deadline.h"

#include <atomic>

namespace Kivo
{
namespace Drovik
{
namespace TCP
{

// Tells one waiting thread to look again. Setting it costs a system call
// only while the waiter sleeps, and the waiter wakes holding no lock, so a
// wake-up takes no second system call for a lock the waker let go of. A set
// that comes before the wait is kept for it; one that comes while nobody
// waits may make the next wait return at once, which the waiter takes as a
// reason to look again.
class ConnectionWake
{
public:
    ConnectionWake() = default;
    ConnectionWake(const ConnectionWake&) = delete;
    ConnectionWake& operator=(const ConnectionWake&) = delete;

    // Wakes the waiter, or the next wait. Any thread; whatever it wrote
    // before is seen by the waiter after its wait.
    void set();
    // Waits until set or the deadline, taking the set; false when the
    // deadline passed first. The waiting thread.
    bool waitUntil(const Kivo::Deadline& deadline);
    // Drops a set that nobody waited for. The waiting thread.
    void clear() { _state.store(UNSET, std::memory_order_relaxed); }

private:
    enum State
    {
        UNSET,
        SET,
        // The waiter sleeps, or is about to: set wakes it.
        SLEEPING
    };

    std::atomic<int> _state{UNSET};
};

} // namespace TCP
} // namespace Drovik
} // namespace Kivo

#endif
