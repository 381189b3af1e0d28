// Drovik TCP connection: serving a message on the thread that read it, and
// handing the reading over to a thread of the pool (a follower) once that
// takes a while, watched by one thread for all connections.
#include "kivo/drovik/tcp/connection.h"

#include "connectioninternals.h"
#include "framepool.h"

#include "kivo/errorhandler.h"
#include "kivo/exception.h"
#include "kivo/monotonicclock.h"
#include "kivo/threadpool.h"

#include <algorithm>
#include <chrono>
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

// Work served on a reading thread keeps the reading for up to about two
// ticks of the watch; the watch ticks while such work runs, and a second
// after.
const Kivo::Timestamp::TimeVal WATCH_TICK_USEC = 2000;
const Kivo::Timestamp::TimeVal WATCH_LINGER_USEC = 1000000;

} // namespace

// A thread of the hand-off pool that takes its turn at reading frames.
class Connection::Follower : public Kivo::RefCountedObject, public Kivo::Runnable
{
public:
    Follower(Connection::Ptr pConnection, UInt64 turn) : _pConnection(pConnection), _turn(turn) {}

    void start(Kivo::ThreadPool& pool) { _pooledRun.start(pool, *this); }

    void run() override
    {
        Kivo::AutoPtr<Follower> pSelf = _pooledRun.take(*this);
        // Replies held for the requests behind the one that runs long go
        // first: they wait no longer than it takes to hand the reading over.
        _pConnection->sendHeldFramesNow();
        _pConnection->readFrames(_turn, false);
    }

private:
    ~Follower() override = default;

    Connection::Ptr _pConnection;
    const UInt64 _turn;
    PooledRun<Follower> _pooledRun;
};

// Watches the work served inline on reading threads and hands a
// connection's reading over once its work has run for a few milliseconds.
// Its thread ticks only while such work runs and for a second after (not
// once no connection is watched any more), so a stream of short calls wakes
// it at most once. A request only stamps its connection and the watch: no
// lock, unless the watch sleeps.
class Connection::InlineWatch
{
public:
    static InlineWatch& instance()
    {
        // Never destroyed: reading threads may still serve while the
        // program ends.
        static InlineWatch* pWatch = new InlineWatch;
        return *pWatch;
    }

    // The connection is watched from now until withdraw.
    void watch(Connection& connection)
    {
        std::lock_guard<std::mutex> lock(_mutex);
        if (std::find(_watched.begin(), _watched.end(), &connection) == _watched.end())
            _watched.push_back(&connection);
    }

    void withdraw(Connection& connection)
    {
        std::lock_guard<std::mutex> lock(_mutex);
        auto it = std::find(_watched.begin(), _watched.end(), &connection);
        if (it != _watched.end())
        {
            *it = _watched.back();
            _watched.pop_back();
        }
    }

    // Work began on a reading thread at since, stamped on its connection.
    void serving(Kivo::Timestamp::TimeVal since)
    {
        _lastServed.store(since, std::memory_order_relaxed);
        if (_asleep.load())
        {
            std::lock_guard<std::mutex> lock(_mutex);
            _wakeUp = true;
            _wake.notify_one();
        }
    }

private:
    InlineWatch() : _thread([this] { run(); }) { _thread.detach(); }

    bool anyServing() const
    {
        for (Connection* pConnection : _watched)
        {
            if (pConnection->_inlineSince.load() != 0)
                return true;
        }
        return false;
    }

    void run()
    {
        std::unique_lock<std::mutex> lock(_mutex);
        for (;;)
        {
            if (!anyServing() && (_watched.empty() ||
                                  Kivo::MonotonicClock::now() - _lastServed.load(std::memory_order_relaxed) >=
                                      WATCH_LINGER_USEC))
            {
                _asleep.store(true);
                // Work that began before the flag was up may not have seen
                // it, but is seen here.
                if (!anyServing())
                    _wake.wait(lock, [this] { return _wakeUp; });
                _wakeUp = false;
                _asleep.store(false);
            }
            _wake.wait_for(lock, std::chrono::microseconds(WATCH_TICK_USEC));
            const Kivo::Timestamp::TimeVal now = Kivo::MonotonicClock::now();
            // A connection leaves the list only under the lock, before it
            // is destroyed; one that serves is held by its serving thread.
            for (Connection* pConnection : _watched)
                pConnection->handOffIfServingSince(now, WATCH_TICK_USEC);
        }
    }

    std::mutex _mutex;
    std::condition_variable _wake;
    // The connections that may serve inline.
    std::vector<Connection*> _watched;
    std::atomic<Kivo::Timestamp::TimeVal> _lastServed{0};
    std::atomic<bool> _asleep{false};
    bool _wakeUp = false;
    std::thread _thread;
};

void Connection::allowHandOff(Kivo::ThreadPool& pool)
{
    _pHandOffPool = &pool;
    InlineWatch::instance().watch(*this);
}

Connection::~Connection()
{
    if (_pHandOffPool)
        InlineWatch::instance().withdraw(*this);
}

bool Connection::serveInline(const std::function<void()>& work)
{
    if (!_pHandOffPool)
        return false;
    // With another whole frame buffered, this thread goes on to it at once:
    // the frames the work sends wait for the write of the last reply, so
    // that requests that came together are answered in one write. Looked at
    // while the buffer is still this thread's: once the work is stamped, the
    // watch may hand the reading over.
    const bool hold = wholeFrameBuffered();
    // The frame being served stamped the activity as it was taken from the
    // buffer, a moment ago.
    const Kivo::Timestamp::TimeVal since = _lastActivity.load();
    // No lock: the watch, which hands over under _readingMutex once it has
    // claimed a stamp, sees either this one or the 0 that the end of the
    // last work left; the turn moves on only after a claim.
    _inlineSince.store(since);
    InlineWatch::instance().serving(since);
    struct Done
    {
        Connection& connection;
        const Kivo::Timestamp::TimeVal since;
        const bool held;
        ~Done()
        {
            if (held)
                tHoldingFramesOf = nullptr;
            connection.endInline(since, held);
        }
    } done{*this, since, hold};
    if (hold)
        tHoldingFramesOf = this;
    work();
    return true;
}

void Connection::endInline(Kivo::Timestamp::TimeVal since, bool held)
{
    // The watch claims the work's stamp before it hands over: a stamp still
    // there is this thread's to clear, without the lock.
    Kivo::Timestamp::TimeVal stamp = since;
    bool handedOver = false;
    if (!_inlineSince.compare_exchange_strong(stamp, 0))
    {
        // Under the lock the watch hands over: once it has, the turn is the
        // follower's, and this thread stops reading at its next
        // takeReadingTurn; a hand-over that failed gave the stamp back.
        std::lock_guard<std::mutex> lock(_readingMutex);
        handedOver = _inlineSince.load() != since;
        if (!handedOver)
            _inlineSince.store(0);
    }
    // The reader that took over may be waiting for the peer already.
    if (held && handedOver)
        sendHeldFramesNow();
}

void Connection::sendHeldFramesNow()
{
    try
    {
        sendHeldFrames();
    }
    catch (const Kivo::Exception&)
    {
        // A write that failed with frames held has aborted the connection,
        // whose readers and callers learn of it from there.
    }
    catch (...)
    {
        // Called as work ends, from a destructor: nothing is passed on.
        Kivo::ErrorHandler::handle();
    }
}

void Connection::handOffIfServingSince(Kivo::Timestamp::TimeVal now, Kivo::Timestamp::TimeVal threshold)
{
    // A glance without the lock first: the watch looks at every connection
    // on each tick, and most serve nothing.
    Kivo::Timestamp::TimeVal since = _inlineSince.load(std::memory_order_relaxed);
    if (since <= 0 || now - since < threshold)
        return;
    std::string failure;
    {
        std::lock_guard<std::mutex> lock(_readingMutex);
        since = _inlineSince.load();
        if (since <= 0 || now - since < threshold ||
            (_reading != READING_ROUTINE && _reading != READING_FOLLOWER))
            return;
        // Claimed, unless the work has just ended: its thread then finds the
        // claim and waits for this lock.
        if (!_inlineSince.compare_exchange_strong(since, INLINE_CLAIMED))
            return;
        // Only the thread whose turn it is serves inline, so the turn is
        // its own; it takes it up again only under this lock. The turn
        // moves on before the follower starts, which may look at it without
        // the lock (a server connection's).
        const UInt64 next = ++_turn;
        try
        {
            Kivo::AutoPtr<Follower> pFollower = new Follower(Ptr(this, true), next);
            pFollower->start(*_pHandOffPool);
            _reading = READING_FOLLOWER;
            _inlineSince.store(0);
        }
        catch (const Kivo::Exception& exc)
        {
            // Tried again at the next tick; the follower that did not start
            // never reads, as the turn goes back.
            --_turn;
            _inlineSince.store(since);
            failure = exc.displayText();
        }
    }
    if (!failure.empty())
        _logger.warning("Cannot hand the reading over: " + failure);
}

} // namespace TCP
} // namespace Drovik
} // namespace Kivo
