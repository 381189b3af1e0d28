#include "tcpserverpoller.h"

#include "kivo/net/netexception.h"
#include "kivo/reportederrors.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/epoll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

namespace Kivo
{
namespace Net
{

namespace
{

const char* const THREAD_NAME = "TCPServerPoller";
const int MAX_EVENTS = 256;
// The serial of an edge-triggered socket's events: they stand for any wait
// of its connection. A wait has another.
const std::uint32_t ANY_SERIAL = 0;
// Taken by a worker at a time: every connection that has input, up to as
// many as the thread takes from one wait.
const int MAX_READY_TAKEN = 64;
// The longest single wait, so that a clock that jumps cannot stall expiry.
const int MAX_WAIT_MS = 1000;
// How long the thread leaves input to awake workers before it looks
// whether they still look for it.
const std::chrono::milliseconds REST(1);

} // namespace

TCPServerPoller::TCPServerPoller(Handback handback, WorkersLook workersLook,
                                 std::function<void()> workersStalled)
    : _handback(std::move(handback)), _workersLook(std::move(workersLook)),
      _workersStalled(std::move(workersStalled)), _resting(false), _looks(0), _nextSerial(0), _sleepUntil(0),
      _stopped(false), _started(false)
{
    _thread.setName(THREAD_NAME);
}

TCPServerPoller::~TCPServerPoller()
{
    stop();
}

void TCPServerPoller::startThread()
{
    if (_started)
        return;
    std::lock_guard<std::mutex> lock(_startMutex);
    if (!_started && !_stopped)
    {
        _thread.start(*this);
        _started = true;
    }
}

std::uint32_t TCPServerPoller::newSerial()
{
    std::uint32_t serial = _nextSerial++;
    if (serial == ANY_SERIAL)
        serial = _nextSerial++;
    return serial;
}

std::unique_ptr<TCPServerConnection> TCPServerPoller::add(std::unique_ptr<TCPServerConnection> pConnection,
                                                          Clock::time_point deadline, bool oneShot)
{
    const int fd = pConnection->_socket.impl()->sockfd();
    if (_stopped || fd < 0)
        return nullptr;
    startThread();
    const std::uint32_t serial = newSerial();
    Shard& shard = shardOf(fd);
    {
        std::lock_guard<std::mutex> lock(shard.mutex);
        // stop() sets the flag before it empties the shards: a connection
        // added after that is deleted here (on leaving), none is left over.
        if (_stopped)
            return nullptr;
        const bool registered = pConnection->_inPoller;
        Slot& slot = shard.slot(fd);
        if (!registered)
        {
            // What is known of an earlier connection on the same descriptor
            // number is not this one's.
            slot.signalled = false;
            slot.edgeTriggered = false;
        }
        else if (std::exchange(slot.signalled, false))
        {
            // Input that came while the connection was served was reported
            // (edge-triggered) with no connection to take, and remembered;
            // the connection may have read it since, which a look tells.
            struct pollfd pfd = {fd, POLLIN, 0};
            if (::poll(&pfd, 1, 0) != 0)
                return pConnection;
        }
        const bool edgeTriggered = registered && slot.edgeTriggered;
        TCPServerConnection& connection = *pConnection;
        connection._waitDeadline = deadline;
        shard.park(fd, std::move(pConnection), deadline, serial, false);
        // Edge-triggered, the socket stays watched while its connection is
        // served, so that waiting again costs no call on the shared epoll
        // set, whose lock the workers would meet at; every arrival of input
        // reports an edge. One-shot, it is watched only while its connection
        // waits here, so that input read by a worker serving the connection
        // (or lingering on it) wakes no other thread; waiting again arms it
        // anew, with the serial of this wait, so that a report taken late
        // finds no later connection on the same descriptor number. Arming
        // looks at the socket: input already there is reported at once. It
        // is done under the lock, so the connection cannot leave (and close
        // its socket) before. A closed socket leaves the set by itself. One
        // that cannot be watched goes back, to find out on a worker what is
        // wrong with it.
        if (!edgeTriggered || oneShot)
        {
            epoll_event event{};
            event.events = EPOLLIN | EPOLLRDHUP | (oneShot ? EPOLLONESHOT : EPOLLET);
            event.data.u64 = eventData(fd, oneShot ? serial : ANY_SERIAL);
            if (::epoll_ctl(_epoll.fd(), registered ? EPOLL_CTL_MOD : EPOLL_CTL_ADD, fd, &event) < 0)
                return shard.take(fd, serial);
            connection._inPoller = true;
            slot.edgeTriggered = !oneShot;
        }
        shard.addDeadline(Deadline{deadline, fd, serial});
    }
    wakeFor(deadline);
    return nullptr;
}

void TCPServerPoller::stop()
{
    if (_stopped.exchange(true))
        return;
    wake();
    {
        std::lock_guard<std::mutex> lock(_startMutex);
        if (_started)
            _thread.join();
    }
    for (Shard& shard : _shards)
    {
        std::vector<Slot> slots;
        {
            std::lock_guard<std::mutex> lock(shard.mutex);
            slots.swap(shard.slots);
            shard.waiting = 0;
            shard.deadlines = decltype(shard.deadlines)();
            shard.updateEarliest();
        }
        // The connections are deleted here, outside the lock, closing their
        // sockets.
    }
}

int TCPServerPoller::size() const
{
    int count = 0;
    for (const Shard& shard : _shards)
    {
        std::lock_guard<std::mutex> lock(const_cast<std::mutex&>(shard.mutex));
        count += shard.waiting;
    }
    return count;
}

bool TCPServerPoller::inputWithin(TCPServerConnection& connection, std::chrono::microseconds time)
{
    struct pollfd pfd = {connection._socket.impl()->sockfd(), POLLIN, 0};
    const struct timespec timeout = {0, long(time.count()) * 1000};
    return ::ppoll(&pfd, 1, &timeout, nullptr) > 0;
}

std::vector<std::unique_ptr<TCPServerConnection>> TCPServerPoller::takeReady(int most,
                                                                             std::chrono::microseconds wait)
{
    std::vector<std::unique_ptr<TCPServerConnection>> ready;
    ++_looks;
    epoll_event events[MAX_READY_TAKEN];
    // Each one-shot event goes to one caller only, this or the thread. A
    // wait sleeps in the set, woken by the first input, instead of asking
    // again and again.
    const struct timespec timeout = {0, long(wait.count()) * 1000};
    const int count = ::epoll_pwait2(_epoll.fd(), events, std::max(1, std::min(most, int(MAX_READY_TAKEN))),
                                     &timeout, nullptr);
    std::vector<std::unique_ptr<TCPServerConnection>> sending;
    takeEvents(events, count, false, ready, sending);
    for (auto& pConnection : sending)
        sendOutput(std::move(pConnection));
    return ready;
}

void TCPServerPoller::takeEvents(const void* pEvents, int count, bool drainWake,
                                 std::vector<std::unique_ptr<TCPServerConnection>>& ready,
                                 std::vector<std::unique_ptr<TCPServerConnection>>& sending)
{
    const epoll_event* events = static_cast<const epoll_event*>(pEvents);
    for (int i = 0; i < count; ++i)
    {
        if (events[i].data.u64 == WakeableEpoll::WAKE_TAG)
        {
            // Level-triggered: it stays up until the thread, whose wake-up it
            // is, drains it.
            if (drainWake)
            {
                _epoll.drainWake();
            }
            continue;
        }
        const int fd = int(events[i].data.u64 & 0xffffffffu);
        const std::uint32_t serial = std::uint32_t(events[i].data.u64 >> 32);
        Shard& shard = shardOf(fd);
        std::lock_guard<std::mutex> lock(shard.mutex);
        // An edge-triggered socket whose connection is not waiting is being
        // served, or is sending on another thread: its input, or its room,
        // is remembered for it. A one-shot report finds no connection when
        // it left meanwhile (its deadline passed, or the poller stopped).
        Slot* pSlot = shard.find(fd);
        const bool forOutput = pSlot && pSlot->pConnection && pSlot->sending;
        if (auto pConnection = shard.take(fd, serial))
            (forOutput ? sending : ready).push_back(std::move(pConnection));
        else if (serial == ANY_SERIAL && !_stopped)
            shard.slot(fd).signalled = true;
    }
}

std::unique_ptr<TCPServerConnection> TCPServerPoller::Shard::take(int fd, std::uint32_t serial)
{
    Slot* pSlot = find(fd);
    if (!pSlot || !pSlot->pConnection || (serial != ANY_SERIAL && pSlot->serial != serial))
        return nullptr;
    --waiting;
    return std::move(pSlot->pConnection);
}

TCPServerPoller::Slot& TCPServerPoller::Shard::slot(int fd)
{
    const std::size_t index = std::size_t(fd / SHARDS);
    if (index >= slots.size())
        slots.resize(index + 1);
    return slots[index];
}

TCPServerPoller::Slot* TCPServerPoller::Shard::find(int fd)
{
    const std::size_t index = std::size_t(fd / SHARDS);
    return index < slots.size() ? &slots[index] : nullptr;
}

void TCPServerPoller::Shard::park(int fd, std::unique_ptr<TCPServerConnection> pConnection,
                                  Clock::time_point deadline, std::uint32_t serial, bool sending)
{
    Slot& parked = slot(fd);
    if (!parked.pConnection)
        ++waiting;
    parked.pConnection = std::move(pConnection);
    parked.fd = fd;
    parked.deadline = deadline;
    parked.serial = serial;
    parked.sending = sending;
}

void TCPServerPoller::Shard::addDeadline(const Deadline& deadline)
{
    deadlines.push(deadline);
    pruneDeadlines();
    updateEarliest();
}

void TCPServerPoller::wakeFor(Clock::time_point deadline)
{
    // The thread sleeps past it otherwise.
    if (deadline.time_since_epoch().count() < _sleepUntil.load())
        wake();
}

void TCPServerPoller::Shard::pruneDeadlines()
{
    if (deadlines.size() <= 2 * std::size_t(waiting) + 64)
        return;
    std::vector<Deadline> live;
    live.reserve(std::size_t(waiting));
    for (const Slot& slot : slots)
    {
        if (slot.pConnection)
            live.push_back(Deadline{slot.deadline, slot.fd, slot.serial});
    }
    deadlines = decltype(deadlines)(std::greater<Deadline>(), std::move(live));
}

void TCPServerPoller::Shard::updateEarliest()
{
    earliest = deadlines.empty() ? Clock::time_point::max().time_since_epoch().count()
                                 : deadlines.top().when.time_since_epoch().count();
}

std::uint64_t TCPServerPoller::eventData(int fd, std::uint32_t serial)
{
    return (std::uint64_t(serial) << 32) | std::uint32_t(fd);
}

std::unique_ptr<TCPServerConnection>
TCPServerPoller::addOutput(std::unique_ptr<TCPServerConnection> pConnection)
{
    const int fd = pConnection->_socket.impl()->sockfd();
    if (_stopped || fd < 0)
        return nullptr;
    // A fast reader, and a small body, are done here without a hand-off.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    for (;;)
    {
        switch (pConnection->_pOutput->sendSome(fd))
        {
        case TCPServerConnection::PendingOutput::DONE:
            finishOutput(*pConnection);
            return pConnection;
        case TCPServerConnection::PendingOutput::FAILED:
            return nullptr;
        case TCPServerConnection::PendingOutput::MORE:
            break;
        }
        pConnection = awaitRoom(std::move(pConnection));
        if (!pConnection)
            return nullptr;
    }
}

std::unique_ptr<TCPServerConnection>
TCPServerPoller::awaitRoom(std::unique_ptr<TCPServerConnection> pConnection)
{
    const int fd = pConnection->_socket.impl()->sockfd();
    startThread();
    // A stall timeout of 0 sets no limit.
    const Clock::time_point deadline = deadlineAfter(pConnection->_outputStallTimeout);
    const std::uint32_t serial = newSerial();
    Shard& shard = shardOf(fd);
    std::lock_guard<std::mutex> lock(shard.mutex);
    if (_stopped)
        return nullptr;
    TCPServerConnection& connection = *pConnection;
    Slot& slot = shard.slot(fd);
    const bool watched = connection._inPoller && !slot.edgeTriggered && connection._sending;
    if (watched && std::exchange(slot.signalled, false))
    {
        // Room was reported while the output went out on a thread: the
        // next send may take more at once.
        return pConnection;
    }
    shard.park(fd, std::move(pConnection), deadline, serial, true);
    if (!watched)
    {
        // Edge-triggered for room, for any wait of this output: each time
        // the client has taken some, a send can go on. Arming reports room
        // that is there already, so none is missed since the last send.
        // Input is not watched meanwhile; the connection's next wait for
        // input arms that anew.
        slot.signalled = false;
        slot.edgeTriggered = false;
        epoll_event event{};
        event.events = EPOLLOUT | EPOLLET;
        event.data.u64 = eventData(fd, ANY_SERIAL);
        if (::epoll_ctl(_epoll.fd(), connection._inPoller ? EPOLL_CTL_MOD : EPOLL_CTL_ADD, fd, &event) < 0)
        {
            // Not watched: the output cannot be completed.
            shard.take(fd, serial);
            return nullptr;
        }
        connection._inPoller = true;
        connection._sending = true;
    }
    shard.addDeadline(Deadline{deadline, fd, serial});
    wakeFor(deadline);
    return nullptr;
}

void TCPServerPoller::sendOutput(std::unique_ptr<TCPServerConnection> pConnection)
{
    const int fd = pConnection->_socket.impl()->sockfd();
    while (pConnection)
    {
        switch (pConnection->_pOutput->sendSome(fd))
        {
        case TCPServerConnection::PendingOutput::DONE:
            finishOutput(*pConnection);
            callReportingErrors([&] { _handback(std::move(pConnection), OUTPUT_SENT); });
            return;
        case TCPServerConnection::PendingOutput::FAILED:
            callReportingErrors([&] { _handback(std::move(pConnection), OUTPUT_FAILED); });
            return;
        case TCPServerConnection::PendingOutput::MORE:
            break;
        }
        pConnection = awaitRoom(std::move(pConnection));
    }
}

void TCPServerPoller::finishOutput(TCPServerConnection& connection)
{
    const int fd = connection._socket.impl()->sockfd();
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    connection._pOutput.reset();
    connection._sending = false;
}

void TCPServerPoller::workersAsleep()
{
    if (_resting)
        wake();
}

bool TCPServerPoller::rest(std::chrono::milliseconds time)
{
    // Either a worker going to sleep sees the flag, and wakes the thread,
    // or the thread sees no worker awake after setting it.
    _resting = true;
    bool looked = true;
    if (_workersLook())
    {
        const std::uint64_t looks = _looks;
        struct pollfd pfd = {_epoll.wakeFd(), POLLIN, 0};
        if (::poll(&pfd, 1, int(time.count())) > 0)
        {
            _epoll.drainWake();
        }
        looked = _looks != looks;
    }
    _resting = false;
    return !looked;
}

void TCPServerPoller::wake()
{
    _epoll.wake();
}

TCPServerPoller::Clock::time_point TCPServerPoller::deadlineAfter(Timespan::TimeDiff microseconds)
{
    const Clock::time_point now = Clock::now();
    const auto left = std::chrono::duration_cast<std::chrono::microseconds>(Clock::time_point::max() - now);
    if (microseconds <= 0 || microseconds >= left.count())
        return Clock::time_point::max();
    return now + std::chrono::microseconds(microseconds);
}

void TCPServerPoller::expire(std::unique_ptr<TCPServerConnection> pConnection)
{
    const Timespan::TimeDiff more = pConnection->inputWaitExpired().totalMicroseconds();
    if (more <= 0)
    {
        _handback(std::move(pConnection), WAIT_EXPIRED);
        return;
    }
    // It left the epoll set with its deadline: it waits anew.
    pConnection->_inPoller = false;
    pConnection = add(std::move(pConnection), deadlineAfter(more), false);
    // Its input came meanwhile.
    if (pConnection)
        _handback(std::move(pConnection), INPUT_CAME);
}

void TCPServerPoller::run()
{
    epoll_event events[MAX_EVENTS];
    std::vector<std::unique_ptr<TCPServerConnection>> ready;
    std::vector<std::unique_ptr<TCPServerConnection>> expired;
    while (!_stopped)
    {
        Clock::time_point now = Clock::now();
        Clock::time_point until = now + std::chrono::milliseconds(MAX_WAIT_MS);
        for (Shard& shard : _shards)
            until = std::min(until, Clock::time_point(Clock::duration(shard.earliest.load())));
        _sleepUntil = until.time_since_epoch().count();
        // Rounded up, so that a deadline is not polled for in a loop of zero
        // waits just before it.
        const auto waitMs = std::chrono::duration_cast<std::chrono::milliseconds>(until - now).count() + 1;
        int count = 0;
        if (_workersLook() && waitMs > 0)
        {
            // Input that came while no worker looked is taken here.
            if (rest(std::min(std::chrono::milliseconds(waitMs), REST)))
            {
                if (_workersStalled)
                    callReportingErrors(_workersStalled);
                count = ::epoll_wait(_epoll.fd(), events, MAX_EVENTS, 0);
            }
        }
        else
        {
            count = ::epoll_wait(_epoll.fd(), events, MAX_EVENTS, int(std::max<decltype(waitMs)>(waitMs, 0)));
        }
        _sleepUntil = 0;
        if (_stopped)
            return;
        std::vector<std::unique_ptr<TCPServerConnection>> sending;
        takeEvents(events, count, true, ready, sending);
        for (auto& pConnection : sending)
            sendOutput(std::move(pConnection));
        std::vector<std::unique_ptr<TCPServerConnection>> stalled;
        now = Clock::now();
        for (Shard& shard : _shards)
        {
            if (shard.earliest.load() > now.time_since_epoch().count())
                continue;
            std::lock_guard<std::mutex> lock(shard.mutex);
            while (!shard.deadlines.empty() && shard.deadlines.top().when <= now)
            {
                const Deadline due = shard.deadlines.top();
                shard.deadlines.pop();
                Slot* pSlot = shard.find(due.fd);
                const bool forOutput = pSlot && pSlot->pConnection && pSlot->sending;
                if (auto pConnection = shard.take(due.fd, due.serial))
                {
                    ::epoll_ctl(_epoll.fd(), EPOLL_CTL_DEL, due.fd, nullptr);
                    (forOutput ? stalled : expired).push_back(std::move(pConnection));
                }
            }
            shard.updateEarliest();
        }
        for (auto& pConnection : ready)
            callReportingErrors([&] { _handback(std::move(pConnection), INPUT_CAME); });
        ready.clear();
        // A client that took nothing of its output for the stall timeout.
        for (auto& pConnection : stalled)
            callReportingErrors([&] { _handback(std::move(pConnection), OUTPUT_FAILED); });
        for (auto& pConnection : expired)
            callReportingErrors([&] { expire(std::move(pConnection)); });
        expired.clear();
    }
}

} // namespace Net
} // namespace Kivo
