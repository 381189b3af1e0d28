#ifndef KIVO_NET_HANDOVERSIGNAL_H
#define KIVO_NET_HANDOVERSIGNAL_H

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
    // before is seen by the waiter after its wait.
    void set();
    // Waits at most the time for set(); false when the time passed first.
    bool waitFor(std::chrono::milliseconds time);
    // Waits for set().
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

    // Sleeps until set() or the deadline (none when null).
    bool waitUntil(const std::chrono::steady_clock::time_point* pDeadline);

    std::atomic<int> _state{UNSET};
};

} // namespace Net
} // namespace Kivo

#endif
