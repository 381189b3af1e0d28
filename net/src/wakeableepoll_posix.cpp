/*
 * Builds the wake-up on an eventfd, whose counter is readable while above zero: a write from
 * another thread raises it, and one read sets it back to zero, so several wakes before a drain
 * count as one.
 */
#include "wakeableepoll.h"

#include "kivo/net/netexception.h"

#include <cerrno>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace Kivo
{
namespace Net
{

const std::uint64_t WakeableEpoll::WAKE_TAG = ~std::uint64_t(0);

WakeableEpoll::WakeableEpoll() : _epollFd(::epoll_create1(EPOLL_CLOEXEC)), _wakeFd(-1)
{
    if (_epollFd < 0)
        throw NetException("cannot create epoll", errno);
    // Non-blocking, so that neither a drain with nothing pending nor a wake on a full counter can
    // hang its thread.
    _wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (_wakeFd < 0)
    {
        // close() may change errno, so the cause is kept first.
        const int error = errno;
        ::close(_epollFd);
        throw NetException("cannot create eventfd", error);
    }
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.u64 = WAKE_TAG;
    ::epoll_ctl(_epollFd, EPOLL_CTL_ADD, _wakeFd, &event);
}

WakeableEpoll::~WakeableEpoll()
{
    ::close(_wakeFd);
    ::close(_epollFd);
}

void WakeableEpoll::wake()
{
    const std::uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(_wakeFd, &one, sizeof(one));
}

void WakeableEpoll::drainWake()
{
    std::uint64_t value;
    [[maybe_unused]] ssize_t n = ::read(_wakeFd, &value, sizeof(value));
}

} // namespace Net
} // namespace Kivo
