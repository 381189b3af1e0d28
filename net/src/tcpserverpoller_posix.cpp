#include "tcpserverpoller.h"

#include "kivo/net/netexception.h"
#include "kivo/reportederrors.h"

#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace Kivo
{
namespace Net
{

namespace
{

const char* const THREAD_NAME = "TCPServerPoller";
// The wake-up descriptor's slot in the epoll data: no socket has it.
const std::uint64_t WAKE_TAG = ~std::uint64_t(0);
const int MAX_EVENTS = 256;
// Taken by a worker at a time: one, which it serves; handing others on
// would cost a thread wake-up each.
const int MAX_READY_TAKEN = 1;
// The longest single wait, so that a clock that jumps cannot stall expiry.
const int MAX_WAIT_MS = 1000;

int checked(int rc, const char* what)
{
    if (rc < 0)
        throw NetException(what, errno);
    return rc;
}

} // namespace

TCPServerPoller::TCPServerPoller(Handback handback)
    : _handback(std::move(handback)),
      _epollFd(checked(::epoll_create1(EPOLL_CLOEXEC), "cannot create epoll")),
      _wakeFd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)), _nextSerial(1), _started(false), _stopped(false)
{
    if (_wakeFd < 0)
    {
        ::close(_epollFd);
        throw NetException("cannot create eventfd", errno);
    }
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.u64 = WAKE_TAG;
    ::epoll_ctl(_epollFd, EPOLL_CTL_ADD, _wakeFd, &event);
    _thread.setName(THREAD_NAME);
}

TCPServerPoller::~TCPServerPoller()
{
    stop();
    ::close(_wakeFd);
    ::close(_epollFd);
}

void TCPServerPoller::add(std::unique_ptr<TCPServerConnection> pConnection, Clock::time_point deadline)
{
    const int fd = pConnection->_socket.impl()->sockfd();
    std::unique_lock<std::mutex> lock(_mutex);
    if (_stopped || fd < 0)
    {
        lock.unlock();
        pConnection.reset();
        return;
    }
    const std::uint64_t serial = _nextSerial++;
    const bool earliest = _deadlines.empty() || deadline < _deadlines.top().when;
    _waiting[fd] = Waiting{std::move(pConnection), deadline, serial};
    _deadlines.push(Deadline{deadline, fd, serial});
    pruneDeadlines();
    if (!_started)
    {
        _started = true;
        _thread.start(*this);
    }
    // One-shot: the socket is watched until it first reports, then left
    // registered but silent, so that waiting again needs one call only. A
    // closed socket leaves the epoll set by itself.
    epoll_event event{};
    event.events = EPOLLIN | EPOLLRDHUP | EPOLLONESHOT;
    event.data.u64 = std::uint64_t(fd);
    if (::epoll_ctl(_epollFd, EPOLL_CTL_MOD, fd, &event) < 0 &&
        (errno != ENOENT || ::epoll_ctl(_epollFd, EPOLL_CTL_ADD, fd, &event) < 0))
    {
        // Not watchable: handed back as ready, so that the connection finds
        // out what is wrong with its socket on a worker.
        std::unique_ptr<TCPServerConnection> pFailed = take(fd, serial);
        lock.unlock();
        _handback(std::move(pFailed), true);
        return;
    }
    lock.unlock();
    if (earliest)
        wake();
}

void TCPServerPoller::stop()
{
    std::unordered_map<int, Waiting> waiting;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        if (_stopped)
            return;
        _stopped = true;
    }
    wake();
    _thread.join();
    {
        std::lock_guard<std::mutex> lock(_mutex);
        waiting.swap(_waiting);
        _deadlines = decltype(_deadlines)();
    }
    // The connections are deleted here, outside the lock, closing their
    // sockets.
}

int TCPServerPoller::size() const
{
    std::lock_guard<std::mutex> lock(_mutex);
    return int(_waiting.size());
}

std::unique_ptr<TCPServerConnection> TCPServerPoller::take(int fd, std::uint64_t serial)
{
    auto it = _waiting.find(fd);
    if (it == _waiting.end() || (serial != 0 && it->second.serial != serial))
        return nullptr;
    std::unique_ptr<TCPServerConnection> pConnection = std::move(it->second.pConnection);
    _waiting.erase(it);
    return pConnection;
}

std::vector<std::unique_ptr<TCPServerConnection>> TCPServerPoller::takeReady()
{
    std::vector<std::unique_ptr<TCPServerConnection>> ready;
    epoll_event events[MAX_READY_TAKEN];
    // Each one-shot event goes to one caller only, this or the thread.
    const int count = ::epoll_wait(_epollFd, events, MAX_READY_TAKEN, 0);
    if (count > 0)
    {
        std::lock_guard<std::mutex> lock(_mutex);
        takeEvents(events, count, false, ready);
    }
    return ready;
}

void TCPServerPoller::takeEvents(const void* pEvents, int count, bool drainWake,
                                 std::vector<std::unique_ptr<TCPServerConnection>>& ready)
{
    const epoll_event* events = static_cast<const epoll_event*>(pEvents);
    for (int i = 0; i < count; ++i)
    {
        if (events[i].data.u64 == WAKE_TAG)
        {
            // Level-triggered: it stays up until the thread, whose wake-up it
            // is, drains it.
            if (drainWake)
            {
                std::uint64_t value;
                [[maybe_unused]] ssize_t n = ::read(_wakeFd, &value, sizeof(value));
            }
            continue;
        }
        if (auto pConnection = take(int(events[i].data.u64), 0))
            ready.push_back(std::move(pConnection));
    }
}

void TCPServerPoller::pruneDeadlines()
{
    if (_deadlines.size() <= 2 * _waiting.size() + 64)
        return;
    std::vector<Deadline> live;
    live.reserve(_waiting.size());
    for (const auto& entry : _waiting)
        live.push_back(Deadline{entry.second.deadline, entry.first, entry.second.serial});
    _deadlines = decltype(_deadlines)(std::greater<Deadline>(), std::move(live));
}

void TCPServerPoller::wake()
{
    const std::uint64_t one = 1;
    // A full counter already wakes the thread.
    [[maybe_unused]] ssize_t n = ::write(_wakeFd, &one, sizeof(one));
}

void TCPServerPoller::run()
{
    epoll_event events[MAX_EVENTS];
    std::vector<std::unique_ptr<TCPServerConnection>> ready;
    std::vector<std::unique_ptr<TCPServerConnection>> expired;
    for (;;)
    {
        int waitMs = MAX_WAIT_MS;
        {
            std::lock_guard<std::mutex> lock(_mutex);
            if (_stopped)
                return;
            if (!_deadlines.empty())
            {
                const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                    _deadlines.top().when - Clock::now());
                // Rounded up, so that a deadline is not polled for in a loop
                // of zero waits just before it.
                waitMs = int(std::clamp<std::chrono::milliseconds::rep>(left.count() + 1, 0, MAX_WAIT_MS));
            }
        }
        const int count = ::epoll_wait(_epollFd, events, MAX_EVENTS, waitMs);
        {
            std::lock_guard<std::mutex> lock(_mutex);
            if (_stopped)
                return;
            takeEvents(events, std::max(count, 0), true, ready);
            const Clock::time_point now = Clock::now();
            while (!_deadlines.empty() && _deadlines.top().when <= now)
            {
                const Deadline due = _deadlines.top();
                _deadlines.pop();
                if (auto pConnection = take(due.fd, due.serial))
                {
                    ::epoll_ctl(_epollFd, EPOLL_CTL_DEL, due.fd, nullptr);
                    expired.push_back(std::move(pConnection));
                }
            }
        }
        for (auto& pConnection : ready)
            callReportingErrors([&] { _handback(std::move(pConnection), true); });
        ready.clear();
        for (auto& pConnection : expired)
            callReportingErrors([&] { _handback(std::move(pConnection), false); });
        expired.clear();
    }
}

} // namespace Net
} // namespace Kivo
