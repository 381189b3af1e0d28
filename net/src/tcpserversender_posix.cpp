/*
 * Sends as much pending output as a socket takes on the caller's thread, and leaves the rest to
 * one background thread that waits on epoll. add() puts an unfinished connection into a map keyed
 * by descriptor and registers it; run() sends again at each report of room, then takes the
 * connection out and passes it to the handback. The same loop looks for connections whose stall
 * deadline has passed. The map is guarded by _mutex, while sending and the handback run without
 * it. stop() must set its flag before it joins the thread and empties the map.
 */
#include "tcpserversender.h"

#include "kivo/net/netexception.h"
#include "kivo/reportederrors.h"

#include <fcntl.h>
#include <sys/epoll.h>
#include <unistd.h>

#include <vector>

namespace Kivo
{
namespace Net
{

namespace
{

const char* const SENDER_THREAD_NAME = "TCPServerSender";
const int SENDER_MAX_EVENTS = 64;
// How often stalled connections are looked for.
const int STALL_CHECK_MS = 250;

// Changes the one flag and keeps the others. If the flags cannot be read, the socket stays as it
// is.
void setNonBlocking(int fd, bool flag)
{
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flag ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK));
}

} // namespace

TCPServerSender::TCPServerSender(Handback handback)
    : _handback(std::move(handback)), _pSlots(std::make_shared<Slots>()), _stopped(false), _started(false)
{
    _thread.setName(SENDER_THREAD_NAME);
}

TCPServerSender::~TCPServerSender()
{
    stop();
}

// With maxPerClient 2, a client's third claim gives null until one of its tokens is released. The
// token's deleter holds its own reference to the counts, so it works after the sender is gone.
std::shared_ptr<void> TCPServerSender::claim(const std::string& client, int maxTotal, int maxPerClient)
{
    std::shared_ptr<Slots> pSlots = _pSlots;
    std::lock_guard<std::mutex> lock(pSlots->mutex);
    const auto it = pSlots->perClient.find(client);
    const int mine = it == pSlots->perClient.end() ? 0 : it->second;
    if (pSlots->total >= maxTotal || mine >= maxPerClient)
        return nullptr;
    ++pSlots->total;
    ++pSlots->perClient[client];
    return std::shared_ptr<void>(pSlots.get(),
                                 [pSlots, client](void*)
                                 {
                                     std::lock_guard<std::mutex> lock(pSlots->mutex);
                                     --pSlots->total;
                                     // Dropping the entry at zero keeps the map down to clients
                                     // that hold a slot.
                                     if (--pSlots->perClient[client] == 0)
                                         pSlots->perClient.erase(client);
                                 });
}

// The connection must have pending output. Null tells the caller that the connection is no longer
// its own, whether it was kept for the thread or deleted.
std::unique_ptr<TCPServerConnection> TCPServerSender::add(std::unique_ptr<TCPServerConnection> pConnection)
{
    const int fd = pConnection->_socket.impl()->sockfd();
    if (_stopped || fd < 0)
        return nullptr;
    // A fast reader, and a small body, are done here without a hand-off.
    setNonBlocking(fd, true);
    switch (pConnection->_pOutput->sendSome(fd))
    {
    case TCPServerConnection::PendingOutput::DONE:
        finish(*pConnection);
        return pConnection;
    case TCPServerConnection::PendingOutput::FAILED:
        return nullptr;
    case TCPServerConnection::PendingOutput::MORE:
        break;
    }
    {
        std::lock_guard<std::mutex> lock(_startMutex);
        // Checked under _startMutex, which stop() takes after setting the flag: either the thread
        // is not started any more, or stop() sees it started and joins it.
        if (!_started && !_stopped)
        {
            _thread.start(*this);
            _started = true;
        }
    }
    const Clock::time_point stallDeadline = nextStallDeadline(*pConnection);
    // Held over both the insert and the registration: a report that comes at once waits for the
    // lock in run() and then finds the entry. Without that the edge could be lost, and no other
    // need follow.
    std::lock_guard<std::mutex> lock(_mutex);
    // stop() sets the flag before it empties the set: nothing is left over.
    if (_stopped)
        return nullptr;
    _sending[fd] = Sending{std::move(pConnection), stallDeadline};
    // Edge-triggered: each time the client has taken some of what the
    // socket holds, the thread sends more. Adding reports room that is there
    // already, so none is missed since the send above.
    epoll_event event{};
    event.events = EPOLLOUT | EPOLLET;
    event.data.u64 = std::uint64_t(std::uint32_t(fd));
    if (::epoll_ctl(_epoll.fd(), EPOLL_CTL_ADD, fd, &event) < 0)
        _sending.erase(fd);
    return nullptr;
}

std::unique_ptr<TCPServerConnection> TCPServerSender::take(int fd)
{
    std::lock_guard<std::mutex> lock(_mutex);
    auto it = _sending.find(fd);
    if (it == _sending.end())
        return nullptr;
    // Both the entry and the registration go before the connection is handed on, so the same
    // descriptor can be added again later.
    std::unique_ptr<TCPServerConnection> pConnection = std::move(it->second.pConnection);
    _sending.erase(it);
    ::epoll_ctl(_epoll.fd(), EPOLL_CTL_DEL, fd, nullptr);
    return pConnection;
}

// The timeout is in microseconds: 5000000 gives a deadline 5 seconds from now. The steady clock
// keeps it clear of changes to the system time.
TCPServerSender::Clock::time_point TCPServerSender::nextStallDeadline(const TCPServerConnection& connection)
{
    // A stall timeout of 0 sets no limit.
    if (connection._outputStallTimeout <= 0)
        return Clock::time_point::max();
    return Clock::now() + std::chrono::microseconds(connection._outputStallTimeout);
}

void TCPServerSender::finish(TCPServerConnection& connection)
{
    setNonBlocking(connection._socket.impl()->sockfd(), false);
    connection._pOutput.reset();
}

// Joins the sender's thread, so it must not be called from the handback, which runs on that
// thread.
void TCPServerSender::stop()
{
    if (_stopped.exchange(true))
        return;
    // Ends a running epoll_wait now instead of at its timeout.
    _epoll.wake();
    {
        std::lock_guard<std::mutex> lock(_startMutex);
        if (_started)
            _thread.join();
    }
    std::unordered_map<int, Sending> sending;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        sending.swap(_sending);
    }
    // The connections are deleted here, outside the lock, closing their
    // sockets.
}

void TCPServerSender::run()
{
    epoll_event events[SENDER_MAX_EVENTS];
    Clock::time_point nextStallCheck = Clock::now();
    while (!_stopped)
    {
        // A timeout gives 0 and an error -1. The event loop then has nothing to do, but the stall
        // check below still gets its turn.
        const int count = ::epoll_wait(_epoll.fd(), events, SENDER_MAX_EVENTS, STALL_CHECK_MS);
        if (_stopped)
            return;
        for (int i = 0; i < count; ++i)
        {
            if (events[i].data.u64 == WakeableEpoll::WAKE_TAG)
            {
                _epoll.drainWake();
                continue;
            }
            const int fd = int(events[i].data.u64);
            TCPServerConnection* pConnection = nullptr;
            {
                std::lock_guard<std::mutex> lock(_mutex);
                auto it = _sending.find(fd);
                if (it == _sending.end())
                    continue;
                // Room came: the client took some; only this thread removes
                // entries, so the connection stays while it sends.
                pConnection = it->second.pConnection.get();
                // Renewed at each report of room, so a slow client keeps its connection as long as
                // it goes on reading.
                it->second.stallDeadline = nextStallDeadline(*pConnection);
            }
            const TCPServerConnection::PendingOutput::Progress progress = pConnection->_pOutput->sendSome(fd);
            if (progress == TCPServerConnection::PendingOutput::MORE)
                continue;
            std::unique_ptr<TCPServerConnection> pTaken = take(fd);
            const bool done = progress == TCPServerConnection::PendingOutput::DONE;
            if (done)
                finish(*pTaken);
            callReportingErrors([&] { _handback(std::move(pTaken), done); });
        }
        const Clock::time_point now = Clock::now();
        // On a busy server epoll_wait returns far more often than every 250 ms; this spares a walk
        // over the whole map each time.
        if (now < nextStallCheck)
            continue;
        nextStallCheck = now + std::chrono::milliseconds(STALL_CHECK_MS);
        std::vector<int> stalled;
        {
            // The descriptors are collected first, because take() locks _mutex itself and erases
            // from the map being walked.
            std::lock_guard<std::mutex> lock(_mutex);
            for (const auto& entry : _sending)
                if (entry.second.stallDeadline <= now)
                    stalled.push_back(entry.first);
        }
        for (int fd : stalled)
        {
            std::unique_ptr<TCPServerConnection> pTaken = take(fd);
            callReportingErrors([&] { _handback(std::move(pTaken), false); });
        }
    }
}

} // namespace Net
} // namespace Kivo
