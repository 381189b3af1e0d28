#ifndef KIVO_NET_HANDOVERSIGNAL_H
#define KIVO_NET_HANDOVERSIGNAL_H

#include "kivo/deadline.h"

#include <atomic>
#include <chrono>

namespace Kivo
{
namespace Net
{

// A one-time signal from one thread to one waiting thread, on a single
// futex word: setting it costs one system call only when the waiter is
// asleep, and waking costs the waiter no lock, so that handing work to a
// sleeping thread takes one wake-up and nothing else.
class HandOverSignal
{
public:
    HandOverSignal() = default;

    // Wakes the waiter; the signal stays set. Whatever the setter wrote
    // before is seen by the waiter after its wait. Any thread, once.
    void set();
    // Waits until set() or the deadline; false when the deadline passed
    // first. The one waiting thread.
    bool waitUntil(Deadline deadline);
    // Waits at most the time for set() (none for 0 or less); false when
    // the time passed first. The one waiting thread.
    bool waitFor(std::chrono::milliseconds time);
    // Waits for set(). The one waiting thread.
    void wait();

private:
    HandOverSignal(const HandOverSignal&) = delete;
    HandOverSignal& operator=(const HandOverSignal&) = delete;

    enum State
    {
        UNSET,
        SET,
        // The waiter is about to sleep, or sleeps: set() wakes it.
        SLEEPING,
    };

    std::atomic<int> _state{UNSET};
};

} // namespace Net
} // namespace Kivo

#endif
