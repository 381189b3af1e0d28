#ifndef KIVO_WAKESIGNAL_H
#define KIVO_WAKESIGNAL_H

#include "kivo/deadline.h"

#include <atomic>

namespace Kivo
{

// Tells one waiting thread to go on, on a single futex word. Setting it
// costs a system call only while the waiter sleeps, and the waiter wakes
// holding no lock, so that waking a thread takes one wake-up and no second
// system call for a lock the waker let go of. A set that comes before the
// wait is kept for it; the wait that returns true takes it, so the signal
// serves round after round. One that comes while nobody waits makes the
// next wait return at once, unless clear() drops it.
class WakeSignal
{
public:
    WakeSignal() = default;
    WakeSignal(const WakeSignal&) = delete;
    WakeSignal& operator=(const WakeSignal&) = delete;

    // Wakes the waiter, or the next wait. Any thread; whatever it wrote
    // before is seen by the waiter after its wait.
    void set();
    // Waits until set or the deadline, taking the set; false when the
    // deadline passed first. The one waiting thread.
    bool waitUntil(const Deadline& deadline);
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

} // namespace Kivo

#endif
