#ifndef KIVO_NET_WAKEABLEEPOLL_H
#define KIVO_NET_WAKEABLEEPOLL_H

#include <cstdint>

namespace Kivo
{
namespace Net
{

// An epoll set with a wake-up descriptor of its own in it (level-triggered),
// for one thread that waits on the set and is woken by others. Both
// descriptors are closed with the object.
class WakeableEpoll
{
public:
    // The wake-up's data in the set's events: no socket has it.
    static const std::uint64_t WAKE_TAG;

    // NetException when either descriptor cannot be made.
    WakeableEpoll();
    ~WakeableEpoll();

    int fd() const { return _epollFd; }
    int wakeFd() const { return _wakeFd; }
    // Wakes the waiting thread; a full counter already does.
    void wake();
    // Takes the wake-up, which stays up until then.
    void drainWake();

private:
    WakeableEpoll(const WakeableEpoll&) = delete;
    WakeableEpoll& operator=(const WakeableEpoll&) = delete;

    int _epollFd;
    int _wakeFd;
};

} // namespace Net
} // namespace Kivo

#endif
