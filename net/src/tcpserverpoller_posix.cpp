// Waiting for the input of every waiting connection of a TCP server: the
// poller's thread, and the looks that workers take in its epoll set.

#include "tcpserverpoller.h"

#include "tcpserverconnectionstate.h"

#include "kivo/environment.h"
#include "kivo/net/netexception.h"
#include "kivo/reportederrors.h"
#include "kivo/threadspare.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <sys/epoll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <memory>
#include <utility>

namespace Kivo
{
namespace Net
{

namespace
{

const char* const THREAD_NAME = "TCPServerPoller";
const int MAX_EVENTS = 256;
// Taken by a worker at a time: every connection that has input, up to as
// many as the thread takes from one wait.
const int MAX_READY_TAKEN = 64;
// The longest single wait, so that a clock that jumps cannot stall expiry.
const int MAX_WAIT_MS = 1000;
// How long the thread leaves input to awake workers before it looks
// whether they still look for it.
const std::chrono::milliseconds WORKER_LOOK_PERIOD(1);
// How many of those periods a lane's worker may not look in it before the
// thread takes its input (a lane without a worker: one). A worker that the
// system let wait for its processor a moment is not busy for long.
const int LANE_LOOK_PERIODS = 4;
// The most lanes: more processors share them.
const int MAX_LANES = 64;

// The lane of the calling worker thread, in the poller given.
struct ThreadLane
{
    const TCPServerPoller* pPoller = nullptr;
    int lane = -1;
};
thread_local ThreadLane threadLane;

} // namespace

TCPServerPoller::TCPServerPoller(Handback handback, WorkersTakeInput workersTakeInput,
                                 std::function<void()> workersStalled, int lanes)
    : _handback(std::move(handback)), _workersTakeInput(std::move(workersTakeInput)),
      _workersStalled(std::move(workersStalled)), _leavingInputToWorkers(false), _nextLane(0), _freeLanes(0),
      _nextSerial(0), _sleepUntil(0), _stopped(false), _started(false)
{
    _thread.setName(THREAD_NAME);
    lanes = std::max(1, std::min(lanes, MAX_LANES));
    _freeLanes = lanes;
    for (int i = 0; i < lanes; ++i)
    {
        _lanes.push_back(std::make_unique<Lane>());
        // Level-triggered: a lane is reported as long as some socket of it is.
        epoll_event event{};
        event.events = EPOLLIN;
        event.data.u64 = std::uint64_t(i);
        if (::epoll_ctl(_epoll.fd(), EPOLL_CTL_ADD, _lanes.back()->fd(), &event) < 0)
            throw NetException("cannot watch an epoll set", errno);
    }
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
    if (serial == EDGE_TRIGGERED_SERIAL)
        serial = _nextSerial++;
    return serial;
}

int TCPServerPoller::laneForNewSocket()
{
    if (threadLane.pPoller == this)
        return threadLane.lane;
    const unsigned lanes = unsigned(_lanes.size());
    const unsigned first = _nextLane++;
    for (unsigned i = 0; i < lanes; ++i)
    {
        const unsigned lane = (first + i) % lanes;
        if (_lanes[lane]->taken.load(std::memory_order_relaxed) &&
            !_lanes[lane]->busy.load(std::memory_order_relaxed))
            return int(lane);
    }
    return int(first % lanes);
}

void TCPServerPoller::joinLaneOf(Slot& slot, int lane)
{
    slot.lane = lane;
    slot.laneFd = _lanes[std::size_t(lane)]->fd();
}

int TCPServerPoller::ownLane() const
{
    return threadLane.pPoller == this ? threadLane.lane : -1;
}

void TCPServerPoller::wakeLane(int lane)
{
    _lanes[std::size_t(lane)]->epoll.wake();
}

void TCPServerPoller::joinLane()
{
    if (threadLane.pPoller == this || _freeLanes.load() == 0)
        return;
    std::lock_guard<std::mutex> lock(_startMutex);
    for (std::size_t i = 0; i < _lanes.size(); ++i)
    {
        if (!_lanes[i]->taken)
        {
            _lanes[i]->taken = true;
            --_freeLanes;
            threadLane = ThreadLane{this, int(i)};
            return;
        }
    }
}

void TCPServerPoller::leaveLane()
{
    if (threadLane.pPoller != this)
        return;
    std::lock_guard<std::mutex> lock(_startMutex);
    Lane& lane = *_lanes[std::size_t(threadLane.lane)];
    // A hand-over's wake-up left up would report the lane ready for good.
    lane.epoll.drainWake();
    lane.taken = false;
    ++_freeLanes;
    threadLane = ThreadLane();
}

std::unique_ptr<TCPServerConnection> TCPServerPoller::add(std::unique_ptr<TCPServerConnection> pConnection,
                                                          Deadline deadline, bool oneShot)
{
    const int fd = TCPServerConnection::State::socketFd(*pConnection);
    if (_stopped || fd < 0)
        return nullptr;
    startThread();
    Shard& shard = shardOf(fd);
    // Whether the deadline went on the heap: a reused entry is due no later,
    // so the thread wakes for it already.
    bool dueAdded = false;
    {
        std::lock_guard<std::mutex> lock(shard.mutex);
        // stop() sets the flag before it empties the shards: a connection
        // added after that is deleted here (on leaving), none is left over.
        if (_stopped)
            return nullptr;
        TCPServerConnection::State& connection = TCPServerConnection::State::of(*pConnection);
        bool registered = connection.inPoller;
        Slot& slot = shard.slot(fd);
        if (!registered)
        {
            // What is known of an earlier connection on the same descriptor
            // number is not this one's.
            slot.reportedWhileAway = false;
            slot.edgeTriggered = false;
            joinLaneOf(slot, laneForNewSocket());
        }
        else if (std::exchange(slot.reportedWhileAway, false))
        {
            // Input that came while the connection was served was reported
            // (edge-triggered) with no connection to take, and remembered;
            // the connection may have read it since, which a look tells.
            struct pollfd pfd = {fd, POLLIN, 0};
            if (::poll(&pfd, 1, 0) != 0)
                return pConnection;
        }
        if (registered && threadLane.pPoller == this && slot.lane != threadLane.lane &&
            (!_lanes[std::size_t(slot.lane)]->taken.load() || _lanes[std::size_t(slot.lane)]->busy.load()))
        {
            // Its lane has no worker (it joined before there was one, or the
            // worker ended), or one held by a long run: the socket moves to
            // the lane of the worker that serves it, where its input is
            // taken without a hand-over.
            ::epoll_ctl(slot.laneFd, EPOLL_CTL_DEL, fd, nullptr);
            // In no set now: if adding it to the new one fails, the next
            // wait adds it anew rather than changing what is not there.
            connection.inPoller = false;
            joinLaneOf(slot, threadLane.lane);
            slot.edgeTriggered = false;
            registered = false;
        }
        const bool edgeTriggered = registered && slot.edgeTriggered;
        // A kept-alive connection waits again and again, each time until a
        // little later: its deadline's entry serves on (see Slot), which
        // saves a push on the heap each time.
        const bool reuseDue = edgeTriggered && !oneShot && slot.dueQueued && slot.dueWhen <= deadline;
        const std::uint32_t serial = reuseDue ? slot.dueSerial : newSerial();
        connection.waitDeadline = deadline;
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
            event.data.u64 = eventData(fd, oneShot ? serial : EDGE_TRIGGERED_SERIAL);
            if (::epoll_ctl(slot.laneFd, registered ? EPOLL_CTL_MOD : EPOLL_CTL_ADD, fd, &event) < 0)
                return shard.take(fd, serial);
            connection.inPoller = true;
            slot.edgeTriggered = !oneShot;
        }
        if (!reuseDue)
        {
            shard.addDeadline(Due{deadline, fd, serial});
            dueAdded = true;
        }
    }
    if (dueAdded)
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
    struct pollfd pfd = {TCPServerConnection::State::socketFd(connection), POLLIN, 0};
    const struct timespec timeout = {0, long(time.count()) * 1000};
    return ::ppoll(&pfd, 1, &timeout, nullptr) > 0;
}

int TCPServerPoller::usableProcessors()
{
    // The set is sized for the processors configured, so that a machine of
    // more than the fixed set's 1,024 is counted too.
    const long configured = std::max(1L, ::sysconf(_SC_NPROCESSORS_CONF));
    const std::unique_ptr<cpu_set_t, void (*)(cpu_set_t*)> pSet(CPU_ALLOC(configured),
                                                                [](cpu_set_t* p) { CPU_FREE(p); });
    const std::size_t size = CPU_ALLOC_SIZE(configured);
    if (pSet && ::sched_getaffinity(0, size, pSet.get()) == 0)
        return std::max(1, CPU_COUNT_S(size, pSet.get()));
    return int(Environment::processorCount());
}

std::vector<std::unique_ptr<TCPServerConnection>>
TCPServerPoller::takeReady(int most, std::chrono::microseconds wait, bool* pWoken)
{
    epoll_event laneEvents[MAX_LANES + 1];
    epoll_event events[MAX_READY_TAKEN];
    // Each one-shot event goes to one caller only, this or the thread. A
    // wait sleeps in the set that watches the lanes, woken by the first
    // input in any, instead of asking again and again.
    const int laneCount = waitInSet(_epoll.fd(), laneEvents, int(_lanes.size()) + 1, wait);
    bool woken = false;
    const int count = takeLaneEvents(laneEvents, laneCount, events,
                                     std::max(1, std::min(most, int(MAX_READY_TAKEN))), woken, nullptr);
    if (pWoken)
        *pWoken = woken;
    return readyOf(events, count);
}

std::vector<std::unique_ptr<TCPServerConnection>>
TCPServerPoller::takeOwnReady(int most, std::chrono::microseconds wait)
{
    if (threadLane.pPoller != this)
        return {};
    Lane& lane = *_lanes[std::size_t(threadLane.lane)];
    epoll_event events[MAX_READY_TAKEN];
    const int count = waitInOwnLane(lane, events, std::max(1, std::min(most, int(MAX_READY_TAKEN))), wait);
    return takeOwnLaneReady(lane, events, count);
}

int TCPServerPoller::waitInOwnLane(Lane& lane, void* events, int most, std::chrono::microseconds wait)
{
    // Marked while it lasts, or the thread would take for its own the input
    // that wakes this worker, once the wait had been longer than a busy
    // worker is given.
    const bool marked = wait.count() > 0;
    if (marked)
        lane.waitedIn.store(true, std::memory_order_relaxed);
    const int count = waitInSet(lane.fd(), events, most, wait);
    if (marked)
        lane.waitedIn.store(false, std::memory_order_relaxed);
    lane.looked();
    return count;
}

std::vector<std::unique_ptr<TCPServerConnection>> TCPServerPoller::takeUnowned(int most)
{
    if (_freeLanes.load(std::memory_order_relaxed) == 0)
        return {};
    epoll_event laneEvents[MAX_LANES + 1];
    epoll_event events[MAX_READY_TAKEN];
    const int laneCount = ::epoll_wait(_epoll.fd(), laneEvents, int(_lanes.size()) + 1, 0);
    bool woken = false;
    const int count =
        takeLaneEvents(laneEvents, laneCount, events, std::max(1, std::min(most, int(MAX_READY_TAKEN))),
                       woken, [this](int lane) { return !_lanes[std::size_t(lane)]->taken.load(); });
    return readyOf(events, count);
}

bool TCPServerPoller::parkInOwnLane(std::chrono::microseconds wait,
                                    std::vector<std::unique_ptr<TCPServerConnection>>& ready)
{
    if (threadLane.pPoller != this)
        return false;
    Lane& lane = *_lanes[std::size_t(threadLane.lane)];
    epoll_event events[MAX_READY_TAKEN];
    const int count = waitInOwnLane(lane, events, MAX_READY_TAKEN, wait);
    ready = takeOwnLaneReady(lane, events, count);
    return count > 0;
}

std::vector<std::unique_ptr<TCPServerConnection>>
TCPServerPoller::takeOwnLaneReady(Lane& lane, const void* pEvents, int count)
{
    const epoll_event* events = static_cast<const epoll_event*>(pEvents);
    for (int i = 0; i < count; ++i)
    {
        if (events[i].data.u64 == WakeableEpoll::WAKE_TAG)
            lane.epoll.drainWake();
    }
    return readyOf(events, count);
}

namespace
{

// The storage of the last list of ready connections a thread gave back.
struct ReadyStorage
{
    std::vector<std::unique_ptr<TCPServerConnection>> connections;
};

} // namespace

void TCPServerPoller::keepReadyStorage(std::vector<std::unique_ptr<TCPServerConnection>>& ready)
{
    if (ready.capacity() == 0 || ready.capacity() > std::size_t(MAX_READY_TAKEN) ||
        std::any_of(ready.begin(), ready.end(),
                    [](const auto& pConnection) { return pConnection != nullptr; }))
        return;
    ThreadSpare<ReadyStorage>* pSpare = ThreadSpare<ReadyStorage>::of(false);
    if (!pSpare || pSpare->held)
        return;
    ready.clear();
    pSpare->parts.connections.swap(ready);
    pSpare->held = true;
}

std::vector<std::unique_ptr<TCPServerConnection>> TCPServerPoller::readyOf(const void* events, int count)
{
    std::vector<std::unique_ptr<TCPServerConnection>> ready;
    if (count > 0)
    {
        // Made here, where a list is filled, never where one is given back.
        ThreadSpare<ReadyStorage>* pSpare = ThreadSpare<ReadyStorage>::of(true);
        if (pSpare && pSpare->held)
        {
            ready.swap(pSpare->parts.connections);
            pSpare->held = false;
        }
    }
    std::vector<std::unique_ptr<TCPServerConnection>> sending;
    takeEvents(events, count, ready, sending);
    for (auto& pConnection : sending)
        sendOutput(std::move(pConnection));
    return ready;
}

int TCPServerPoller::takeLaneEvents(const void* pLaneEvents, int laneCount, void* pEvents, int most,
                                    bool& woken, const std::function<bool(int)>& take)
{
    const epoll_event* laneEvents = static_cast<const epoll_event*>(pLaneEvents);
    epoll_event* events = static_cast<epoll_event*>(pEvents);
    int count = 0;
    for (int i = 0; i < laneCount; ++i)
    {
        if (laneEvents[i].data.u64 == WakeableEpoll::WAKE_TAG)
        {
            woken = true;
            continue;
        }
        const int index = int(laneEvents[i].data.u64);
        if (count >= most || (take && !take(index)))
            continue;
        Lane& lane = *_lanes[std::size_t(index)];
        ++lane.looks;
        const int taken = ::epoll_wait(lane.fd(), events + count, most - count, 0);
        if (taken > 0)
            count += taken;
    }
    return count;
}

namespace
{

// How a wait in an epoll set is timed, chosen at the first wait: in
// nanoseconds (epoll_pwait2, Linux 5.11 on), or, where the kernel lacks
// that call, in milliseconds (epoll_wait).
enum WaitCall
{
    UNDECIDED,
    NANOSECONDS,
    MILLISECONDS,
};
std::atomic<int> waitCall{UNDECIDED};

int waitMilliseconds(int epollFd, void* events, int most, std::chrono::microseconds wait)
{
    // Rounded up: a wait shorter than a millisecond must not become a look
    // that returns at once, which a caller waiting for input would repeat
    // in a loop.
    const auto ms = (wait.count() + 999) / 1000;
    return ::epoll_wait(epollFd, static_cast<epoll_event*>(events), most,
                        int(std::min<std::chrono::microseconds::rep>(ms, std::numeric_limits<int>::max())));
}

} // namespace

int TCPServerPoller::waitInSet(int epollFd, void* events, int most, std::chrono::microseconds wait)
{
    const int call = waitCall.load(std::memory_order_relaxed);
    if (call != MILLISECONDS)
    {
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(wait);
        const struct timespec timeout = {time_t(seconds.count()), long((wait - seconds).count()) * 1000};
        const int count = ::epoll_pwait2(epollFd, static_cast<epoll_event*>(events), most, &timeout, nullptr);
        // A kernel without the call answers ENOSYS; a sandbox that does not
        // know it refuses it with EPERM, which the call itself never gives.
        if (count >= 0 || (errno != ENOSYS && errno != EPERM))
        {
            // Stored once: every worker waits here, and a store on each
            // wait would pass the word's cache line between them.
            if (call == UNDECIDED)
                waitCall.store(NANOSECONDS, std::memory_order_relaxed);
            return count;
        }
        waitCall.store(MILLISECONDS, std::memory_order_relaxed);
    }
    return waitMilliseconds(epollFd, events, most, wait);
}

void TCPServerPoller::waitInMilliseconds(bool always)
{
    waitCall.store(always ? MILLISECONDS : UNDECIDED);
}

void TCPServerPoller::takeEvents(const void* pEvents, int count,
                                 std::vector<std::unique_ptr<TCPServerConnection>>& ready,
                                 std::vector<std::unique_ptr<TCPServerConnection>>& sending)
{
    const epoll_event* events = static_cast<const epoll_event*>(pEvents);
    for (int i = 0; i < count; ++i)
    {
        // A lane's wake-up.
        if (events[i].data.u64 == WakeableEpoll::WAKE_TAG)
            continue;
        const int fd = int(events[i].data.u64 & 0xffffffffu);
        const std::uint32_t serial = std::uint32_t(events[i].data.u64 >> 32);
        Shard& shard = shardOf(fd);
        std::lock_guard<std::mutex> lock(shard.mutex);
        // An edge-triggered socket whose connection is not waiting is being
        // served, or is sending on another thread: its input, or its room,
        // is remembered for it. A one-shot report finds no connection when
        // it left meanwhile (its deadline passed, or the poller stopped).
        const bool forOutput = shard.sendingOn(fd);
        if (auto pConnection = shard.take(fd, serial))
            (forOutput ? sending : ready).push_back(std::move(pConnection));
        else if (serial == EDGE_TRIGGERED_SERIAL && !_stopped)
            shard.slot(fd).reportedWhileAway = true;
    }
}

void TCPServerPoller::wakeFor(Deadline deadline)
{
    // The thread sleeps past it otherwise.
    if (deadline.value() < _sleepUntil.load())
        wake();
}

std::uint64_t TCPServerPoller::eventData(int fd, std::uint32_t serial)
{
    return (std::uint64_t(serial) << 32) | std::uint32_t(fd);
}

void TCPServerPoller::workersAsleep()
{
    if (_leavingInputToWorkers)
        wake();
}

void TCPServerPoller::leaveInputToWorkers(std::chrono::milliseconds time, bool evenToParked)
{
    // Either a worker going to sleep sees the flag, and wakes the thread,
    // or the thread sees no worker awake after setting it.
    _leavingInputToWorkers = true;
    if (evenToParked || _workersTakeInput())
    {
        struct pollfd pfd = {_epoll.wakeFd(), POLLIN, 0};
        if (::poll(&pfd, 1, int(time.count())) > 0)
        {
            _epoll.drainWake();
        }
    }
    _leavingInputToWorkers = false;
}

void TCPServerPoller::countWorkerLook()
{
    if (threadLane.pPoller == this)
        _lanes[std::size_t(threadLane.lane)]->looked();
}

void TCPServerPoller::wake()
{
    _epoll.wake();
}

void TCPServerPoller::expire(std::unique_ptr<TCPServerConnection> pConnection)
{
    const Timespan::TimeDiff more =
        TCPServerConnection::State::inputWaitExpired(*pConnection).totalMicroseconds();
    if (more <= 0)
    {
        _handback(std::move(pConnection), WAIT_EXPIRED);
        return;
    }
    // It left the epoll set with its deadline: it waits anew.
    TCPServerConnection::State::of(*pConnection).inPoller = false;
    pConnection = add(std::move(pConnection), Deadline::after(Timespan(more)), false);
    // Its input came meanwhile.
    if (pConnection)
        _handback(std::move(pConnection), INPUT_CAME);
}

void TCPServerPoller::run()
{
    epoll_event laneEvents[MAX_LANES + 1];
    epoll_event events[MAX_EVENTS];
    std::vector<std::unique_ptr<TCPServerConnection>> ready;
    std::vector<std::unique_ptr<TCPServerConnection>> expired;
    std::vector<int> dueFds;
    // Each lane's looks when the thread last left input to the workers, and
    // for how many periods since they stayed the same.
    std::vector<std::uint64_t> looksBefore(_lanes.size(), 0);
    std::vector<int> unlookedPeriods(_lanes.size(), 0);
    const int laneSlots = int(_lanes.size()) + 1;
    // Input came to a lane whose worker is parked in it, which that worker
    // takes: the thread leaves it to the worker for a while, rather than
    // being told of it again and again until the worker has taken it.
    bool parkedLaneReported = false;
    while (!_stopped)
    {
        Deadline::TimeVal now = MonotonicClock::now();
        Deadline::TimeVal until = now + MAX_WAIT_MS * Timespan::MILLISECONDS;
        for (Shard& shard : _shards)
            until = std::min(until, shard.earliest.load());
        _sleepUntil = until;
        // Rounded up, so that a deadline is not polled for in a loop of zero
        // waits just before it.
        const Deadline::TimeVal waitMs = (until - now) / Timespan::MILLISECONDS + 1;
        int count = 0;
        bool woken = false;
        if ((parkedLaneReported || _workersTakeInput()) && waitMs > 0)
        {
            for (std::size_t i = 0; i < _lanes.size(); ++i)
                looksBefore[i] = _lanes[i]->looks;
            // The input of a lane that no worker looked in meanwhile (its
            // worker is busy, or there is none) is taken here.
            leaveInputToWorkers(std::min(std::chrono::milliseconds(waitMs), WORKER_LOOK_PERIOD),
                                std::exchange(parkedLaneReported, false));
            // A worker waiting in its own lane takes that lane's input, but
            // not what is listed: with no look ended in any lane for a
            // period, the listed connections are handed on.
            bool noLook = true;
            for (std::size_t i = 0; i < _lanes.size(); ++i)
            {
                const bool noLookEnded = _lanes[i]->looks == looksBefore[i];
                const bool unlookedLane = noLookEnded && !_lanes[i]->waitedIn.load(std::memory_order_relaxed);
                unlookedPeriods[i] = unlookedLane ? unlookedPeriods[i] + 1 : 0;
                noLook = noLook && noLookEnded;
            }
            const std::function<bool(int)> unlooked = [&](int lane)
            {
                return unlookedPeriods[std::size_t(lane)] >=
                       (_lanes[std::size_t(lane)]->taken.load() ? LANE_LOOK_PERIODS : 1);
            };
            bool anyUnlooked = false;
            for (std::size_t i = 0; i < _lanes.size() && !anyUnlooked; ++i)
                anyUnlooked = unlooked(int(i));
            if (noLook && _workersStalled)
                callReportingErrors(_workersStalled);
            if (anyUnlooked)
            {
                // A lane with a worker whose input is taken here is marked
                // busy, until its worker looks again.
                const std::function<bool(int)> takeUnlooked = [&](int lane)
                {
                    if (!unlooked(lane))
                        return false;
                    Lane& taken = *_lanes[std::size_t(lane)];
                    if (taken.taken.load())
                        taken.busy.store(true, std::memory_order_relaxed);
                    return true;
                };
                const int laneCount = ::epoll_wait(_epoll.fd(), laneEvents, laneSlots, 0);
                count = takeLaneEvents(laneEvents, laneCount, events, MAX_EVENTS, woken, takeUnlooked);
            }
        }
        else
        {
            // No worker is awake: those with a lane are parked in it.
            const int laneCount =
                ::epoll_wait(_epoll.fd(), laneEvents, laneSlots, int(std::max<Deadline::TimeVal>(waitMs, 0)));
            count = takeLaneEvents(laneEvents, laneCount, events, MAX_EVENTS, woken,
                                   [&](int lane)
                                   {
                                       const bool parked = _lanes[std::size_t(lane)]->taken.load();
                                       parkedLaneReported = parkedLaneReported || parked;
                                       return !parked;
                                   });
        }
        // Level-triggered: it stays up until this thread, whose wake-up it
        // is, drains it.
        if (woken)
            _epoll.drainWake();
        _sleepUntil = 0;
        if (_stopped)
            return;
        std::vector<std::unique_ptr<TCPServerConnection>> sending;
        takeEvents(events, count, ready, sending);
        for (auto& pConnection : sending)
            sendOutput(std::move(pConnection));
        std::vector<std::unique_ptr<TCPServerConnection>> stalled;
        now = MonotonicClock::now();
        for (Shard& shard : _shards)
        {
            if (shard.earliest.load() > now)
                continue;
            std::lock_guard<std::mutex> lock(shard.mutex);
            dueFds.clear();
            shard.takeDue(now, expired, stalled, dueFds);
            // Under the lock, while no other thread can have the socket.
            for (std::size_t i = 0; i + 1 < dueFds.size(); i += 2)
                ::epoll_ctl(dueFds[i + 1], EPOLL_CTL_DEL, dueFds[i], nullptr);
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
