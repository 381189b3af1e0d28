// Drovik TCP connection: whose turn it is to read the socket. The reader
// routine, the callers of a client connection that read for themselves and
// the followers of a hand-off pass the reading on; a caller waits for the
// frames of its own channel and is woken for those alone.
#include "kivo/drovik/tcp/connection.h"

#include "connectioninternals.h"

#include "kivo/drovik/tcp/framequeue.h"
#include "kivo/monotonicclock.h"
#include "kivo/wakesignal.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>

namespace Kivo
{
namespace Drovik
{
namespace TCP
{

using namespace ConnectionInternals;

namespace
{

// After a caller has read, the reader routine leaves the socket to callers
// for this long: back-to-back calls each wake only their caller.
const Kivo::Timestamp::TimeVal CALLER_LINGER_USEC = 200000;
// The connection whose callers the calling thread, reading a batch of frames
// for them, wakes once it is through; null elsewhere.
thread_local const Connection* tDeferringWakesOf = nullptr;
// How many callers whose frames came a caller wakes as it leaves.
const std::size_t READY_FAN_OUT = 2;

} // namespace

bool Connection::mayWaitWithoutThread() const
{
    // Nothing of the peer's is buffered here. A secure socket may hold
    // decrypted bytes that a wait on the socket would not see.
    return _receivedEnd == _receivedBegin && !_secure;
}

UInt64 Connection::resumeReading()
{
    std::lock_guard<std::mutex> lock(_readingMutex);
    if (_reading == READING_PAUSED)
        _reading = READING_ROUTINE;
    return _turn;
}

bool Connection::pause()
{
    if (!mayWaitWithoutThread())
        return false;
    // Close and abort leave the established state before they take the
    // lock: either they find the routine paused and wake it, or the new
    // state is seen here.
    std::lock_guard<std::mutex> lock(_readingMutex);
    if (_state != STATE_ESTABLISHED)
        return false;
    _reading = READING_PAUSED;
    return true;
}

bool Connection::awaitReadingBack(UInt64& turn, bool mayPause)
{
    std::unique_lock<std::mutex> lock(_readingMutex);
    // Only the follower whose turn it is moves the reading to ROUTINE, and
    // only while the routine's thread awaits it.
    _routineAwaits = mayPause;
    _routineWake.wait(lock, [this] { return _reading == READING_ENDED || _reading == READING_ROUTINE; });
    _routineAwaits = false;
    if (_reading == READING_ENDED)
        return false;
    turn = _turn;
    return true;
}

bool Connection::giveReadingBack(UInt64 turn)
{
    {
        std::lock_guard<std::mutex> lock(_readingMutex);
        if (_reading != READING_FOLLOWER || !_routineAwaits || _turn != turn || !mayWaitWithoutThread())
            return false;
        ++_turn;
        _reading = READING_ROUTINE;
        _routineAwaits = false;
    }
    _routineWake.notify_all();
    return true;
}

Connection::ReadEnd Connection::readFrames(UInt64 turn, bool mayPause)
{
    while (_state == STATE_ESTABLISHED)
    {
        const ReadingTurn turnNow = takeReadingTurn(turn);
        if (turnNow == TURN_PASSED)
            return READ_HANDED_OVER;
        if (turnNow == TURN_WAIT)
            continue;
        const bool received = receiveAndDispatch(Kivo::Timespan(RECEIVE_POLL_USEC));
        routineDoneReading();
        if (received || _state != STATE_ESTABLISHED)
            continue;
        if (idleTimeoutExpired())
        {
            setState(STATE_CLOSING_LOCAL);
            _logger.debug("Closing connection due to idle timeout.");
        }
        else if (mayPause && mayWaitWithoutThread())
        {
            return READ_IDLE;
        }
        else if (giveReadingBack(turn))
        {
            return READ_HANDED_OVER;
        }
        else if (idleWhileOthersWait())
        {
            if (_used)
            {
                // The peer is told with BYE and opens a new connection for
                // its next call.
                close();
                _logger.debug("Closing idle connection: others are waiting.");
            }
            else
            {
                // Ended at once, without waiting for a goodbye from a peer
                // that has said nothing.
                setState(STATE_ABORTED);
                _logger.debug("Aborting unused connection: others are waiting.");
            }
        }
    }
    return endReading(turn) ? READ_ENDED : READ_HANDED_OVER;
}

bool Connection::endReading(UInt64 turn)
{
    {
        std::unique_lock<std::mutex> lock(_readingMutex);
        if (_turn != turn)
            return false;
        // A caller may still be at it; it wakes this thread once the
        // connection has left the established state.
        while (_reading == READING_CALLER)
            _routineWake.wait_for(lock, std::chrono::microseconds(RECEIVE_POLL_USEC));
        _reading = READING_ENDED;
    }
    _routineWake.notify_all();
    return true;
}

Connection::ReadingTurn Connection::takeReadingTurn(UInt64 turn)
{
    // No callers read: only the hand-offs move the turn on (see _turn).
    if (!_callersRead)
        return _turn.load() == turn ? TURN_READ : TURN_PASSED;
    std::unique_lock<std::mutex> lock(_readingMutex);
    if (_turn != turn)
        return TURN_PASSED;
    if (_reading == READING_OPEN && _callers.empty() &&
        Kivo::MonotonicClock::now() - _lastCallerRead >= CALLER_LINGER_USEC)
    {
        _reading = READING_ROUTINE;
        return TURN_READ;
    }
    // Callers read meanwhile; the idle checks wait for the routine's turn,
    // as traffic keeps the connection busy anyway.
    _routineWake.wait_for(lock, std::chrono::microseconds(CALLER_LINGER_USEC));
    return TURN_WAIT;
}

void Connection::routineDoneReading()
{
    if (!_callersRead)
        return;
    std::unique_lock<std::mutex> lock(_readingMutex);
    _reading = READING_OPEN;
    if (_state != STATE_ESTABLISHED)
        wakeAllCallers();
    else
        wake(nextReader(), lock);
}

struct Connection::CallerWait
{
    FrameQueue* pQueue = nullptr;
    // Set by its waker once _readingMutex is let go; its caller waits
    // without the lock, and needs none to wake.
    WakeSignal wake;
    std::atomic<int> waking{0};
    // Registered with a connection; by its own thread only.
    bool inUse = false;
    // Its frame is queued and its wake deferred (_readyCallers); under the
    // connection's _readingMutex.
    bool ready = false;
    ~CallerWait();
};

Connection::CallerWait::~CallerWait()
{
    // A thread that found this caller under the lock may still be waking it.
    while (waking.load(std::memory_order_acquire) != 0)
        std::this_thread::yield();
}

void Connection::wake(CallerWait* pCaller, std::unique_lock<std::mutex>& lock)
{
    CallerWait* callers[1] = {pCaller};
    wake(callers, pCaller ? 1 : 0, lock);
}

void Connection::wake(CallerWait* const* pCallers, std::size_t count, std::unique_lock<std::mutex>& lock)
{
    for (std::size_t i = 0; i < count; ++i)
    {
        pCallers[i]->waking.fetch_add(1, std::memory_order_relaxed);
    }
    lock.unlock();
    for (std::size_t i = 0; i < count; ++i)
    {
        pCallers[i]->wake.set();
        // The last touch: the caller may leave once it reads 0.
        pCallers[i]->waking.fetch_sub(1, std::memory_order_release);
    }
}

std::size_t Connection::takeReadyCallers(CallerWait** pCallers, std::size_t count)
{
    std::size_t taken = 0;
    while (taken < count && !_readyCallers.empty())
    {
        CallerWait* pCaller = _readyCallers.front();
        _readyCallers.erase(_readyCallers.begin());
        pCaller->ready = false;
        pCallers[taken++] = pCaller;
    }
    return taken;
}

Connection::CallerWait* Connection::nextReader() const
{
    // A caller whose frame is there leaves at once: it is not asked to read.
    for (CallerWait* pCaller : _callers)
    {
        if (!pCaller->ready)
            return pCaller;
    }
    return nullptr;
}

void Connection::wakeAllCallers()
{
    _readyCallers.clear();
    for (CallerWait* pCaller : _callers)
    {
        pCaller->ready = false;
        pCaller->wake.set();
    }
}

void Connection::frameQueued(const FrameQueue& queue)
{
    if (!_callersRead)
        return;
    // Looked for under the lock: a caller between looking at its queue and
    // waiting cannot miss the news, and one that has left is not found.
    std::unique_lock<std::mutex> lock(lockedSoon(_readingMutex), std::adopt_lock);
    for (CallerWait* pCaller : _callers)
    {
        if (pCaller->pQueue == &queue)
        {
            callerFrameQueued(pCaller, lock);
            return;
        }
    }
}

bool Connection::queuedForCaller(const Frame::Ptr& pFrame)
{
    // Under the lock, as the caller looks at its queue (see frameQueued).
    std::unique_lock<std::mutex> lock(lockedSoon(_readingMutex), std::adopt_lock);
    for (CallerWait* pCaller : _callers)
    {
        if (!takesFirst(*pCaller->pQueue, *pFrame))
            continue;
        if (!pCaller->pQueue->enqueue(pFrame))
            return false;
        callerFrameQueued(pCaller, lock);
        return true;
    }
    return false;
}

void Connection::callerFrameQueued(CallerWait* pCaller, std::unique_lock<std::mutex>& lock)
{
    if (pCaller->ready)
        return;
    if (tDeferringWakesOf != this)
    {
        wake(pCaller, lock);
        return;
    }
    // A caller reading a batch of frames wakes their callers once it is
    // through: a few of them, each of which wakes a few more as it leaves,
    // so that no one thread pays for every wake.
    pCaller->ready = true;
    _readyCallers.push_back(pCaller);
}

Frame::Ptr Connection::awaitFrame(FrameQueue& queue, const Kivo::Timespan& timeout)
{
    if (!_callersRead)
        return queue.dequeueFrame(timeout);
    // The clock is read once per step: before the first look, after each
    // wait and after each read (whose frames stamped the last activity).
    Kivo::Timestamp::TimeVal now = Kivo::MonotonicClock::now();
    const Kivo::Deadline deadline = Kivo::Deadline::at(now + timeout.totalMilliseconds() * 1000);
    // The thread's own record, kept from call to call: a waker that found
    // it may still be in its notify after this caller has left, and the
    // record outlives that. Only a wait nested in another on the same
    // thread makes one of its own, and waits for its wakers before it goes.
    static thread_local CallerWait threadWait;
    std::unique_ptr<CallerWait> pNested;
    CallerWait* pSelf = &threadWait;
    if (threadWait.inUse)
    {
        pNested = std::make_unique<CallerWait>();
        pSelf = pNested.get();
    }
    CallerWait& self = *pSelf;
    self.pQueue = &queue;
    self.inUse = true;
    // A wake meant for its last wait may still be set.
    self.wake.clear();
    std::unique_lock<std::mutex> lock(lockedSoon(_readingMutex), std::adopt_lock);
    _callers.push_back(&self);
    Frame::Ptr pFrame;
    bool justRead = false;
    for (;;)
    {
        pFrame = queue.dequeueFrame(Kivo::Timespan(0));
        // Once the connection has ended, nothing more arrives for it.
        if (pFrame || _state != STATE_ESTABLISHED)
            break;
        justRead = false;
        const Kivo::Timestamp::TimeVal left = deadline.value() - now;
        if (left <= 0)
            break;
        if (_reading != READING_OPEN)
        {
            lock.unlock();
            self.wake.waitUntil(deadline);
            now = Kivo::MonotonicClock::now();
            relockSoon(lock);
            continue;
        }
        _reading = READING_CALLER;
        lock.unlock();
        // While this thread reads, nobody else puts frames in its queue: a
        // frame its queue would take first goes straight to it, in order.
        tDeferringWakesOf = this;
        bool received = receiveAndDispatch(
            Kivo::Timespan(std::min<Kivo::Timestamp::TimeVal>(left, RECEIVE_POLL_USEC)), &queue, &pFrame);
        // The frames that came with this caller's go to their callers before
        // the reading is handed on, so that none of them waits until the
        // next reader has been woken; up to the next of this caller's own,
        // which the next reader queues while this caller takes its frames.
        while (pFrame && _state == STATE_ESTABLISHED && wholeFrameBuffered() &&
               bufferedChannel() != pFrame->channel())
            received = receiveAndDispatch(Kivo::Timespan(0)) || received;
        tDeferringWakesOf = nullptr;
        const bool more = wholeFrameBuffered();
        now = received ? _lastActivity.load() : Kivo::MonotonicClock::now();
        justRead = true;
        relockSoon(lock);
        _reading = READING_OPEN;
        _lastCallerRead = now;
        if (_state != STATE_ESTABLISHED)
        {
            // A routine that ends waits for this one.
            wakeAllCallers();
            _routineWake.notify_all();
        }
        if (pFrame)
            break;
        if (!more && !_readyCallers.empty())
        {
            // Before this thread waits for the peer again.
            CallerWait* ready[READY_FAN_OUT];
            wake(ready, takeReadyCallers(ready, READY_FAN_OUT), lock);
            relockSoon(lock);
        }
    }
    _callers.erase(std::find(_callers.begin(), _callers.end(), &self));
    if (self.ready)
    {
        _readyCallers.erase(std::find(_readyCallers.begin(), _readyCallers.end(), &self));
        self.ready = false;
    }
    _lastCallerRead = justRead ? now : Kivo::MonotonicClock::now();
    self.inUse = false;
    // Callers whose frames came meanwhile, and whoever waits on to take
    // over the reading, unless it is taken.
    CallerWait* next[READY_FAN_OUT + 1];
    std::size_t count = takeReadyCallers(next, READY_FAN_OUT);
    if (_reading == READING_OPEN)
    {
        if (CallerWait* pReader = nextReader())
            next[count++] = pReader;
    }
    wake(next, count, lock);
    return pFrame;
}

} // namespace TCP
} // namespace Drovik
} // namespace Kivo
