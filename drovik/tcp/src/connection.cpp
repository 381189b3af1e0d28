#include "kivo/drovik/tcp/connection.h"
#include "kivo/drovik/peertext.h"

#include "framepool.h"

#include "kivo/drovik/tcp/framequeue.h"

#include "kivo/bugcheck.h"
#include "kivo/byteorder.h"
#include "kivo/drovik/drovikexception.h"
#include "kivo/exception.h"
#include "kivo/format.h"
#include "kivo/monotonicclock.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

namespace Kivo
{
namespace Drovik
{
namespace TCP
{

namespace
{

const long SOCKET_TIMEOUT_USEC = 500000;
const long RECEIVE_POLL_USEC = 200000;
const long HANDSHAKE_WAIT_USEC = 2000000;
const long CLOSE_WAIT_USEC = 2000000;
const long GIVE_WAY_USEC = 1000000;
const std::size_t HANDLER_RESERVE = 64;
// Handler stacks up to this size are copied for a frame without allocating.
const std::size_t SHORT_HANDLER_STACK = 8;
// After a caller has read, the reader routine leaves the socket to callers
// for this long: back-to-back calls each wake only their caller.
const Kivo::Timestamp::TimeVal CALLER_LINGER_USEC = 200000;
// Work served on a reading thread keeps the reading for up to about two
// ticks of the watch; the watch ticks while such work runs, and a second
// after.
const Kivo::Timestamp::TimeVal WATCH_TICK_USEC = 2000;
const Kivo::Timestamp::TimeVal WATCH_LINGER_USEC = 1000000;
// Room for several full frames per read.
const std::size_t RECEIVE_BUFFER_SIZE = 16 * FRAME_DEFAULT_BUFFER_SIZE;

// The connection whose frames the calling thread holds back, while it serves
// a request inline with more buffered behind it; null elsewhere.
thread_local const Connection* tHoldingFramesOf = nullptr;
// The connection whose callers the calling thread, reading a batch of frames
// for them, wakes once it is through; null elsewhere.
thread_local const Connection* tDeferringWakesOf = nullptr;
// How many callers whose frames came a caller wakes as it leaves.
const std::size_t READY_FAN_OUT = 2;

UInt16 readUInt16(const char* p)
{
    UInt16 value;
    std::memcpy(&value, p, sizeof(value));
    return ByteOrder::fromNetwork(value);
}

UInt32 readUInt32(const char* p)
{
    UInt32 value;
    std::memcpy(&value, p, sizeof(value));
    return ByteOrder::fromNetwork(value);
}

void writeUInt32(char* p, UInt32 value)
{
    value = ByteOrder::toNetwork(value);
    std::memcpy(p, &value, sizeof(value));
}

} // namespace

Connection::Connection(const Kivo::Net::StreamSocket& socket, ConnectionMode mode)
    : _socket(socket), _idleTimeout(0), _handshakeTimeout(HANDSHAKE_WAIT_USEC), _mode(mode),
      _state(STATE_INITIAL), _pPool(new FramePool(POOL_CAPACITY, POOL_PEAK_CAPACITY)),
      _received(RECEIVE_BUFFER_SIZE), _receivedBegin(0), _receivedEnd(0), _pHandOffPool(nullptr),
      _reading(mode == MODE_CLIENT ? READING_OPEN : READING_ROUTINE), _turn(0), _routineAwaits(false),
      _inlineSince(0), _lastCallerRead(0), _callersRead(mode == MODE_CLIENT), _established(false),
      _nextChannel(1), _lastActivity(Kivo::MonotonicClock::now()), _giveWayTimeout(GIVE_WAY_USEC),
      _openMessages(0), _used(false), _greeted(false), _ready(false),
      _logger(Kivo::Logger::get("Drovik.TCP.Connection")), _localAddress(_socket.address()),
      _remoteAddress(_socket.peerAddress()), _secure(_socket.secure())
{
    _handlers.reserve(HANDLER_RESERVE);
    _handlerQueues.reserve(HANDLER_RESERVE);
    // A reader waits in the receive itself, a poll's time at most: one
    // system call per message where a poll first would make two.
    _socket.setReceiveTimeout(Kivo::Timespan(RECEIVE_POLL_USEC));
    _socket.setSendTimeout(Kivo::Timespan(SOCKET_TIMEOUT_USEC));
    _socket.setNoDelay(true);
}

bool Connection::secure() const
{
    return _socket.secure();
}

Kivo::Net::SocketAddress Connection::localAddress() const
{
    return _localAddress;
}

Kivo::Net::SocketAddress Connection::remoteAddress() const
{
    return _remoteAddress;
}

Kivo::Timespan Connection::getIdleTimeout() const
{
    return Kivo::Timespan(_idleTimeout.load());
}

void Connection::setIdleTimeout(const Kivo::Timespan& timeout)
{
    _idleTimeout = timeout.totalMicroseconds();
}

Kivo::Timespan Connection::getHandshakeTimeout() const
{
    return Kivo::Timespan(_handshakeTimeout.load());
}

void Connection::setHandshakeTimeout(const Kivo::Timespan& timeout)
{
    _handshakeTimeout = timeout.totalMicroseconds();
}

void Connection::giveWayWhen(std::function<bool()> othersWaiting)
{
    _othersWaiting = std::move(othersWaiting);
}

Kivo::Timespan Connection::getGiveWayTimeout() const
{
    return Kivo::Timespan(_giveWayTimeout.load());
}

void Connection::setGiveWayTimeout(const Kivo::Timespan& timeout)
{
    _giveWayTimeout = timeout.totalMicroseconds();
}

bool Connection::waitReady(const Kivo::Timespan& timeout)
{
    return _ready.tryWait(static_cast<long>(timeout.totalMilliseconds()));
}

void Connection::close()
{
    leaveEstablished(STATE_CLOSING_LOCAL);
}

void Connection::abort()
{
    leaveEstablished(STATE_ABORTED);
}

void Connection::leaveEstablished(ConnectionState state)
{
    // Without the send lock, which a thread sending to a slow peer holds
    // while it waits for room: a frame under way goes on, none begins after.
    ConnectionState established = STATE_ESTABLISHED;
    if (_state.compare_exchange_strong(established, state))
        wakePaused();
}

void Connection::wakePaused()
{
    // Nobody reads a paused connection: shutting its socket's receiving
    // side makes the socket readable, so its runner calls the routine again,
    // which finds the new state and ends. The lock keeps the routine from
    // closing the socket meanwhile.
    std::lock_guard<std::mutex> lock(_readingMutex);
    if (_reading != READING_PAUSED)
        return;
    try
    {
        _socket.shutdownReceive();
    }
    catch (const Kivo::Exception&)
    {
        // Reset by the peer already: the socket is readable anyway.
    }
}

void Connection::addCapability(UInt32 capability)
{
    std::lock_guard<std::mutex> lock(_mutex);
    _capabilities.insert(capability);
}

bool Connection::hasCapability(UInt32 capability) const
{
    std::lock_guard<std::mutex> lock(_mutex);
    return _capabilities.count(capability) != 0;
}

bool Connection::peerHasCapability(UInt32 capability) const
{
    std::lock_guard<std::mutex> lock(_mutex);
    return _peerCapabilities.count(capability) != 0;
}

UInt32 Connection::allocChannel()
{
    std::lock_guard<std::mutex> lock(_mutex);
    while (_nextChannel == 0 ||
           std::binary_search(_channelsInUse.begin(), _channelsInUse.end(), _nextChannel))
        ++_nextChannel;
    UInt32 channel = _nextChannel++;
    // Ascending numbers go to the end, unless they wrapped around.
    _channelsInUse.insert(std::lower_bound(_channelsInUse.begin(), _channelsInUse.end(), channel), channel);
    return channel;
}

void Connection::releaseChannel(UInt32 channel)
{
    KIVO_ASSERT(channel != 0);
    std::lock_guard<std::mutex> lock(_mutex);
    auto it = std::lower_bound(_channelsInUse.begin(), _channelsInUse.end(), channel);
    if (it != _channelsInUse.end() && *it == channel)
        _channelsInUse.erase(it);
}

void Connection::pushFrameHandler(FrameHandler::Ptr pHandler)
{
    const FrameQueue* pQueue = dynamic_cast<const FrameQueue*>(pHandler.get());
    std::lock_guard<std::mutex> lock(_mutex);
    _handlers.push_back(pHandler);
    _handlerQueues.push_back(pQueue);
}

void Connection::popFrameHandler(FrameHandler::Ptr pHandler)
{
    std::lock_guard<std::mutex> lock(_mutex);
    for (std::size_t i = 0; i < _handlers.size(); ++i)
    {
        if (_handlers[i] == pHandler)
        {
            _handlers.erase(_handlers.begin() + static_cast<std::ptrdiff_t>(i));
            _handlerQueues.erase(_handlerQueues.begin() + static_cast<std::ptrdiff_t>(i));
            break;
        }
    }
}

void Connection::sendFrame(Frame::Ptr pFrame)
{
    send(*pFrame, "Sending Frame", true);
}

void Connection::sendProtocolFrame(Frame::Ptr pFrame)
{
    send(*pFrame, "Sending Protocol Frame", false);
}

void Connection::send(const Frame& frame, const char* what, bool established)
{
    std::unique_lock<std::mutex> lock(_sendMutex);
    // The thread serving a request inline while more requests are buffered
    // behind it leaves its frames for the write after the last of them.
    const bool hold = tHoldingFramesOf == this;
    for (;;)
    {
        if (established && _state != STATE_ESTABLISHED)
            throw Kivo::IllegalStateException("Connection not in established state");
        if (!_writing && !hold)
            break;
        // Another thread is writing: it sends these bytes right after its
        // own, in one write with those of others, so that callers sharing
        // the connection do not queue up behind each other's writes. Past
        // a bound, a sender waits for its turn instead.
        if (_pendingBytes.size() + frame.frameSize() <= MAX_PENDING_BYTES)
        {
            logFrame(frame, what);
            _pendingBytes.insert(_pendingBytes.end(), frame.bufferBegin(),
                                 frame.bufferBegin() + frame.frameSize());
            if (!_writing)
                _framesHeld = true;
            return;
        }
        if (!_writing)
            break;
        _writerDone.wait(lock);
    }
    logFrame(frame, what);
    // Frames held back go first, in one write with this one.
    if (!_pendingBytes.empty())
    {
        _pendingBytes.insert(_pendingBytes.end(), frame.bufferBegin(),
                             frame.bufferBegin() + frame.frameSize());
        write(lock, nullptr, 0);
    }
    else
    {
        write(lock, frame.bufferBegin(), frame.frameSize());
    }
}

void Connection::sendHeldFrames()
{
    if (!_framesHeld.load(std::memory_order_relaxed))
        return;
    std::unique_lock<std::mutex> lock(_sendMutex);
    // A thread writing now sends them anyway.
    if (!_writing && !_pendingBytes.empty())
        write(lock, nullptr, 0);
}

void Connection::write(std::unique_lock<std::mutex>& lock, const char* pBytes, int length)
{
    _writing = true;
    _framesHeld = false;
    lock.unlock();
    try
    {
        if (length > 0)
            _socket.sendBytes(pBytes, length);
        _lastActivity = Kivo::MonotonicClock::now();
        lock.lock();
        while (!_pendingBytes.empty())
        {
            _flushBytes.swap(_pendingBytes);
            lock.unlock();
            _socket.sendBytes(_flushBytes.data(), static_cast<int>(_flushBytes.size()));
            _flushBytes.clear();
            lock.lock();
        }
    }
    catch (...)
    {
        if (!lock.owns_lock())
            lock.lock();
        // Frames that other threads left to this one are lost: the
        // connection is aborted, so that their callers learn of it at once
        // instead of waiting for replies that cannot come.
        const bool othersLost = !_pendingBytes.empty() || !_flushBytes.empty();
        _pendingBytes.clear();
        _flushBytes.clear();
        _writing = false;
        lock.unlock();
        _writerDone.notify_all();
        if (othersLost)
            leaveEstablished(STATE_ABORTED);
        throw;
    }
    _writing = false;
    lock.unlock();
    _writerDone.notify_all();
}

void Connection::logFrame(const Frame& frame, const char* what)
{
    if (_logger.debug())
    {
        _logger.dump(Kivo::format(std::string(what) + ", type=%08x, channel=%08x, flags=%04hx, psize=%hu",
                                  frame.type(), frame.channel(), frame.flags(), frame.getPayloadSize()),
                     frame.payloadBegin(), frame.getPayloadSize());
    }
}

void Connection::returnFrame(Frame::Ptr pFrame)
{
    if (pFrame)
        _pPool->returnObject(pFrame);
}

void Connection::startOn(Kivo::ThreadPool& pool)
{
    _pooledRun.start(pool, *this);
}

// A thread of the hand-off pool that takes its turn at reading frames.
class Connection::Follower : public Kivo::RefCountedObject, public Kivo::Runnable
{
public:
    Follower(Connection::Ptr pConnection, UInt64 turn) : _pConnection(pConnection), _turn(turn) {}

    void start(Kivo::ThreadPool& pool) { _pooledRun.start(pool, *this); }

    void run() override
    {
        Kivo::AutoPtr<Follower> pSelf = _pooledRun.take(*this);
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
    const Kivo::Timestamp::TimeVal since = Kivo::MonotonicClock::now();
    {
        std::lock_guard<std::mutex> lock(_readingMutex);
        _inlineSince.store(since, std::memory_order_relaxed);
    }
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
    bool handedOver;
    {
        // Under the lock the watch hands over: once it has, the turn is the
        // follower's, and this thread stops reading at its next look.
        std::lock_guard<std::mutex> lock(_readingMutex);
        handedOver = _inlineSince.load(std::memory_order_relaxed) != since;
        if (!handedOver)
            _inlineSince.store(0, std::memory_order_relaxed);
    }
    // The reader that took over may be waiting for the peer already.
    if (held && handedOver)
        sendHeldFrames();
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
        since = _inlineSince.load(std::memory_order_relaxed);
        if (since <= 0 || now - since < threshold ||
            (_reading != READING_ROUTINE && _reading != READING_FOLLOWER))
            return;
        // Only the thread whose turn it is serves inline, so the turn is
        // its own; it takes it up again only under this lock.
        try
        {
            Kivo::AutoPtr<Follower> pFollower = new Follower(Ptr(this, true), _turn + 1);
            pFollower->start(*_pHandOffPool);
            ++_turn;
            _reading = READING_FOLLOWER;
            _inlineSince.store(0, std::memory_order_relaxed);
        }
        catch (const Kivo::Exception& exc)
        {
            // Tried again at the next tick; the follower that did not start
            // never reads, as the turn did not move.
            failure = exc.displayText();
        }
    }
    if (!failure.empty())
        _logger.warning("Cannot hand the reading over: " + failure);
}

void Connection::run()
{
    // Whoever started the routine may let go meanwhile; the logging below
    // still needs the object.
    Ptr pSelf = _pooledRun.take(*this);
    serveConnectionLogged(false);
}

bool Connection::serveUntilIdle()
{
    Ptr pSelf(this, true);
    return serveConnectionLogged(true);
}

bool Connection::serveConnectionLogged(bool mayPause)
{
    try
    {
        return serveConnection(mayPause);
    }
    catch (const Kivo::Exception& exc)
    {
        _logger.log(exc);
    }
    catch (...)
    {
        _logger.fatal("Unknown exception while handling connection.");
    }
    return false;
}

void Connection::setState(ConnectionState state)
{
    std::lock_guard<std::mutex> lock(_mutex);
    _state = state;
}

bool Connection::idleTimeoutExpired() const
{
    Kivo::Timespan::TimeDiff timeout = _idleTimeout;
    return timeout > 0 && Kivo::MonotonicClock::now() - _lastActivity >= timeout;
}

bool Connection::idleWhileOthersWait() const
{
    return _othersWaiting && _openMessages == 0 &&
           Kivo::MonotonicClock::now() - _lastActivity >= _giveWayTimeout && _othersWaiting();
}

bool Connection::serveConnection(bool mayPause)
{
    Ptr pSelf(this, true);
    if (!_established)
    {
        establish();
        _established = true;
    }
    UInt64 turn = resumeReading();

    // Given a thread while other connections wait for one, a connection
    // whose peer has sent nothing yet gives it up at once rather than after
    // a receive poll, so that a crowd of silent peers passes quickly. The
    // look at the socket, a system call, is made only when others wait.
    if (mayPause && _othersWaiting && _othersWaiting() && !readable(Kivo::Timespan(0)) && pause())
        return true;
    for (;;)
    {
        const ReadEnd end = readFrames(turn, mayPause);
        // Threads the reading was handed to may still be at it; one that
        // finds nothing to read gives it back to a routine that may pause.
        if (end == READ_ENDED || (end == READ_HANDED_OVER && !awaitReadingBack(turn, mayPause)))
            break;
        if (pause())
            return true;
        // Closed or aborted meanwhile: the next round ends at once.
    }
    finish(true);
    return false;
}

void Connection::establish()
{
    std::string peer = remoteAddress().toString();
    if (_greeted)
    {
        // The time the connection waited for this thread after the
        // handshake is not the peer's idleness.
        _lastActivity = Kivo::MonotonicClock::now();
    }
    else
    {
        _logger.debug("Starting handshake with " + peer);
        setState(STATE_HANDSHAKE);
        if (_mode == MODE_CLIENT)
            sendHELO();
        receiveHELO();
        _logger.debug("Peer HELO received from " + peer);
        if (_mode == MODE_SERVER)
            sendHELO();
    }

    _logger.debug("Connection established with " + peer);
    setState(STATE_ESTABLISHED);
    Ptr pSelf(this, true);
    connectionEstablished.notify(nullptr, pSelf);
    _ready.set();
}

void Connection::finish(bool awaitPeer)
{
    Ptr pSelf(this, true);
    ConnectionState state = _state;
    bool mayClose = true;
    if (state == STATE_CLOSING_LOCAL || state == STATE_CLOSING_PEER)
    {
        _logger.debug("Closing connection to " + remoteAddress().toString());
        if (awaitPeer)
            sendBYE();
        else
            mayClose = sendBYEWithoutWaiting();
        if (_state != STATE_ABORTED)
        {
            connectionClosing.notify(nullptr, pSelf);
            if (awaitPeer && state == STATE_CLOSING_LOCAL)
                receiveBYE();
            else if (awaitPeer)
                readable(Kivo::Timespan(CLOSE_WAIT_USEC));
            // Without the send lock, which a sending thread may hold.
            _state = STATE_CLOSED;
        }
    }
    if (mayClose)
        closeSocket();
    if (_state == STATE_CLOSED)
    {
        connectionClosed.notify(nullptr, pSelf);
        _logger.debug("Connection closed.");
    }
    else if (_state == STATE_ABORTED)
    {
        connectionAborted.notify(nullptr, pSelf);
        _logger.debug("Connection ABORTED.");
    }
}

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

Kivo::Timespan Connection::idleTimeLeft() const
{
    const Kivo::Timespan::TimeDiff timeout = _idleTimeout;
    if (timeout <= 0)
        return Kivo::Timespan(0);
    return Kivo::Timespan(
        std::max<Kivo::Timespan::TimeDiff>(timeout - (Kivo::MonotonicClock::now() - _lastActivity), 1));
}

void Connection::endPaused()
{
    Ptr pSelf(this, true);
    {
        std::lock_guard<std::mutex> lock(_readingMutex);
        if (_reading != READING_PAUSED)
            return;
        _reading = READING_ENDED;
    }
    // This may be a thread that waits for every connection (the server's
    // poller): it waits neither on the peer nor on the send lock, which a
    // thread sending to a slow peer holds while it waits for room. The
    // reading has ended: nothing is to be woken.
    ConnectionState established = STATE_ESTABLISHED;
    _state.compare_exchange_strong(established, STATE_CLOSING_LOCAL);
    try
    {
        finish(false);
    }
    catch (const Kivo::Exception& exc)
    {
        _logger.log(exc);
    }
}

void Connection::closeSocket()
{
    // A socket another thread still writes on is shut down only, which ends
    // that write: its descriptor is closed with the last handle, so that no
    // thread acts on a descriptor reused meanwhile. Closed under the send
    // lock, the socket is seen closed by any thread that takes the writing
    // role afterwards.
    std::unique_lock<std::mutex> lock(_sendMutex);
    if (!_writing)
    {
        _socket.close();
        return;
    }
    lock.unlock();
    try
    {
        _socket.shutdown();
    }
    catch (const Kivo::Exception&)
    {
        // Reset by the peer already.
    }
}

bool Connection::sendBYEWithoutWaiting()
{
    // An idle connection's socket has room for the few bytes; one that has
    // none belongs to a peer that reads nothing, which is not waited for.
    // Nor is a thread that holds the send lock: it may be waiting for room
    // for its send time-out. Its frame is cut short instead, by a shutdown
    // that ends its wait.
    std::unique_lock<std::mutex> lock(_sendMutex);
    if (_writing)
    {
        lock.unlock();
        _state = STATE_ABORTED;
        try
        {
            _socket.shutdown();
        }
        catch (const Kivo::Exception&)
        {
            // Reset by the peer already.
        }
        _logger.debug("Cannot say goodbye: another thread is sending");
        return false;
    }
    // The connection has left the established state: no sender adds
    // frames meanwhile.
    _writing = true;
    lock.unlock();
    try
    {
        Frame::Ptr pFrame = new Frame(FRAME_TYPE_BYE, 0, FRAME_FLAG_EOM, FRAME_OFFSET_PAYLOAD);
        _socket.impl()->setBlocking(false);
        logFrame(*pFrame, "Sending Protocol Frame");
        _socket.sendBytes(pFrame->bufferBegin(), pFrame->frameSize());
    }
    catch (const Kivo::Exception& exc)
    {
        _state = STATE_ABORTED;
        _logger.debug("Cannot say goodbye: " + exc.displayText());
    }
    lock.lock();
    _writing = false;
    lock.unlock();
    _writerDone.notify_all();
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

bool Connection::receiveAndDispatch(const Kivo::Timespan& timeout, FrameQueue* pOwnQueue,
                                    Frame::Ptr* pOwnFrame)
{
    Frame::Ptr pFrame;
    try
    {
        pFrame = receiveFrameWithin(timeout);
        if (!pFrame)
            return false;
        Frame::Ptr pDispatched;
        pDispatched.swap(pFrame);
        _used = true;
        if (pOwnQueue && offeredFirstTo(*pOwnQueue, *pDispatched))
            pOwnFrame->swap(pDispatched);
        else
            processFrame(pDispatched);
        return true;
    }
    catch (const Kivo::Exception& exc)
    {
        returnFrame(pFrame);
        setState(STATE_ABORTED);
        _logger.error("Aborting connection due to exception: " + peerTextForLog(exc.displayText()));
    }
    catch (...)
    {
        returnFrame(pFrame);
        setState(STATE_ABORTED);
        _logger.error("Aborting connection due to unknown exception.");
    }
    return false;
}

Connection::ReadingTurn Connection::takeReadingTurn(UInt64 turn)
{
    std::unique_lock<std::mutex> lock(_readingMutex);
    if (_turn != turn)
        return TURN_PASSED;
    if (!_callersRead)
        return TURN_READ;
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
        pCallers[i]->wake.notify_one();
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
        pCaller->wake.notify_one();
    }
}

void Connection::frameQueued(const FrameQueue& queue)
{
    if (!_callersRead)
        return;
    // Looked for under the lock: a caller between looking at its queue and
    // waiting cannot miss the news, and one that has left is not found.
    std::unique_lock<std::mutex> lock(_readingMutex);
    for (CallerWait* pCaller : _callers)
    {
        if (pCaller->pQueue != &queue)
            continue;
        if (pCaller->ready)
            return;
        if (tDeferringWakesOf != this)
        {
            wake(pCaller, lock);
            return;
        }
        // A caller reading a batch of frames wakes their callers once it
        // is through: a few of them, each of which wakes a few more as it
        // leaves, so that no one thread pays for every wake.
        pCaller->ready = true;
        _readyCallers.push_back(pCaller);
        return;
    }
}

Frame::Ptr Connection::awaitFrame(FrameQueue& queue, const Kivo::Timespan& timeout)
{
    if (!_callersRead)
        return queue.dequeueFrame(timeout);
    // The clock is read once per step: before the first look, after each
    // wait and after each read.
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
    std::unique_lock<std::mutex> lock(_readingMutex);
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
            self.wake.wait_for(lock, std::chrono::microseconds(left));
            now = Kivo::MonotonicClock::now();
            continue;
        }
        _reading = READING_CALLER;
        lock.unlock();
        // While this thread reads, nobody else puts frames in its queue: a
        // frame its queue would take first goes straight to it, in order.
        tDeferringWakesOf = this;
        receiveAndDispatch(Kivo::Timespan(std::min<Kivo::Timestamp::TimeVal>(left, RECEIVE_POLL_USEC)),
                           &queue, &pFrame);
        // The frames that came with this caller's go to their callers before
        // the reading is handed on, so that none of them waits until the
        // next reader has been woken.
        while (pFrame && _state == STATE_ESTABLISHED && wholeFrameBuffered())
            receiveAndDispatch(Kivo::Timespan(0));
        tDeferringWakesOf = nullptr;
        const bool more = wholeFrameBuffered();
        now = Kivo::MonotonicClock::now();
        justRead = true;
        lock.lock();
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
            lock.lock();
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

Connection::Greeting Connection::greetPeer()
{
    KIVO_ASSERT(_mode == MODE_SERVER && !_greeted);
    try
    {
        const Kivo::Timestamp::TimeVal now = Kivo::MonotonicClock::now();
        if (!_greetingDeadline)
        {
            _logger.debug("Starting handshake with " + remoteAddress().toString());
            setState(STATE_HANDSHAKE);
            _greetingDeadline = Kivo::Deadline::after(Kivo::Timespan(_handshakeTimeout));
        }
        if (!frameArrived())
        {
            if (Kivo::Deadline::at(now) < *_greetingDeadline)
                return GREETING_WAITING;
            throw Kivo::TimeoutException("Timeout waiting for HELO frame");
        }
        // All of the frame is buffered: taking it does not wait.
        receiveHELO();
        sendHELO();
        _greeted = true;
        return GREETING_DONE;
    }
    catch (const Kivo::Exception& exc)
    {
        _logger.log(exc);
    }
    return GREETING_FAILED;
}

bool Connection::wholeFrameBuffered() const
{
    const std::size_t available = _receivedEnd - _receivedBegin;
    if (available < FRAME_OFFSET_PAYLOAD)
        return false;
    const UInt16 payloadSize = readUInt16(_received.data() + _receivedBegin + FRAME_OFFSET_PAYLOAD_SIZE);
    return payloadSize > FRAME_MAX_PAYLOAD_SIZE ||
           available >= FRAME_OFFSET_PAYLOAD + std::size_t(payloadSize);
}

bool Connection::frameArrived()
{
    while (!wholeFrameBuffered() && _socket.poll(Kivo::Timespan(0), Kivo::Net::Socket::SELECT_READ))
    {
        // A whole frame always fits behind what is buffered.
        const int got =
            _socket.receiveBytes(_received.data() + _receivedEnd, int(_received.size() - _receivedEnd));
        if (got <= 0)
            throw ProtocolException("Connection unexpectedly closed");
        _receivedEnd += std::size_t(got);
    }
    return wholeFrameBuffered();
}

void Connection::sendHELO()
{
    Frame::Ptr pFrame = new Frame(FRAME_TYPE_HELO, 0, FRAME_FLAG_EOM, HELO_FRAME_BUFFER_SIZE);
    char* p = pFrame->payloadBegin();
    const char* pEnd = pFrame->bufferEnd();
    {
        std::lock_guard<std::mutex> lock(_mutex);
        *p++ = static_cast<char>(PROTOCOL_MAJOR_VERSION);
        *p++ = static_cast<char>(PROTOCOL_MINOR_VERSION);
        *p++ = 0;
        *p++ = static_cast<char>(static_cast<UInt8>(_capabilities.size()));
        // Codes beyond the 52-byte payload are not sent; the count byte then
        // disagrees and the peer rejects the HELO.
        for (UInt32 capability : _capabilities)
        {
            if (pEnd - p < 4)
                break;
            writeUInt32(p, capability);
            p += 4;
        }
    }
    pFrame->setPayloadSize(static_cast<UInt16>(p - pFrame->payloadBegin()));
    sendProtocolFrame(pFrame);
}

void Connection::receiveHELO()
{
    // One deadline for the whole frame: a peer that sends its HELO a byte
    // at a time cannot hold the connection's thread longer than a silent
    // one.
    const Kivo::Timespan::TimeDiff timeout = _handshakeTimeout;
    _receiveDeadline = Kivo::Deadline::at(Kivo::MonotonicClock::now() + timeout);
    Frame::Ptr pFrame;
    try
    {
        if (readable(Kivo::Timespan(timeout)))
            pFrame = receiveFrame();
    }
    catch (...)
    {
        _receiveDeadline = Kivo::Deadline::never();
        throw;
    }
    _receiveDeadline = Kivo::Deadline::never();
    if (!pFrame)
        throw Kivo::TimeoutException("Timeout waiting for HELO frame");
    try
    {
        if (pFrame->type() != FRAME_TYPE_HELO)
            throw ProtocolException(Kivo::format("Unexpected frame received: %08x", pFrame->type()));
        if (pFrame->flags() != FRAME_FLAG_EOM)
            throw ProtocolException("HELO frame must have EOM flag set");
        UInt16 payloadSize = pFrame->getPayloadSize();
        // A payload too short for the fixed fields cannot be a HELO; its
        // bytes are not read as a version.
        if (payloadSize < HELO_FIXED_PAYLOAD_SIZE)
            throw ProtocolException("Invalid HELO frame received");
        const char* p = pFrame->payloadBegin();
        unsigned major = static_cast<UInt8>(p[0]);
        unsigned minor = static_cast<UInt8>(p[1]);
        unsigned count = static_cast<UInt8>(p[3]);
        if (major != PROTOCOL_MAJOR_VERSION)
            throw ProtocolException(Kivo::format("Unsupported protocol version: %u.%u", major, minor));
        if (payloadSize != HELO_FIXED_PAYLOAD_SIZE + 4 * count)
            throw ProtocolException("Invalid HELO frame received");
        std::lock_guard<std::mutex> lock(_mutex);
        for (unsigned i = 0; i < count; ++i)
            _peerCapabilities.insert(readUInt32(p + HELO_FIXED_PAYLOAD_SIZE + 4 * i));
    }
    catch (...)
    {
        returnFrame(pFrame);
        throw;
    }
    returnFrame(pFrame);
}

void Connection::sendBYE()
{
    sendProtocolFrame(new Frame(FRAME_TYPE_BYE, 0, FRAME_FLAG_EOM, FRAME_OFFSET_PAYLOAD));
}

void Connection::receiveBYE()
{
    try
    {
        if (!readable(Kivo::Timespan(CLOSE_WAIT_USEC)))
            return;
        Frame::Ptr pFrame = receiveFrame();
        if (pFrame && pFrame->type() != FRAME_TYPE_BYE)
            _logger.notice(Kivo::format("Unexpected frame (type=%08x) received while closing connection.",
                                        pFrame->type()));
        returnFrame(pFrame);
    }
    catch (const Kivo::Exception&)
    {
    }
}

Frame::Ptr Connection::receiveFrame()
{
    return receiveFrameWithin(Kivo::Timespan(RECEIVE_POLL_USEC));
}

Frame::Ptr Connection::receiveFrameWithin(const Kivo::Timespan& timeout)
{
    // Replies held back for requests buffered behind them go before this
    // thread may wait for the peer.
    if (!wholeFrameBuffered())
        sendHeldFrames();
    if (waitsInReceive(timeout))
    {
        if (!receiveWithin())
            return Frame::Ptr();
    }
    else if (!readable(timeout))
        return Frame::Ptr();

    // Without the connection's lock: the buffer is the reading thread's
    // alone, and senders need not wait while the rest of a frame comes.
    fillBuffer(FRAME_OFFSET_PAYLOAD, true);
    _lastActivity = Kivo::MonotonicClock::now();
    const char* pHeader = _received.data() + _receivedBegin;
    const UInt16 payloadSize = readUInt16(pHeader + FRAME_OFFSET_PAYLOAD_SIZE);

    Frame::Ptr pFrame = _pPool->borrowObject();
    if (!pFrame)
        throw Kivo::OutOfMemoryException("No more frames available");
    try
    {
        // The size comes from the peer: it is checked before anything is
        // read for it.
        if (payloadSize > pFrame->maxPayloadSize())
            throw ProtocolException("Invalid frame payload size");
        const std::size_t frameSize = FRAME_OFFSET_PAYLOAD + std::size_t(payloadSize);
        fillBuffer(frameSize, false);
        std::memcpy(pFrame->bufferBegin(), _received.data() + _receivedBegin, frameSize);
        _receivedBegin += frameSize;
    }
    catch (...)
    {
        returnFrame(pFrame);
        throw;
    }
    if (_logger.debug())
    {
        _logger.dump(Kivo::format("Received Frame, type=%08x, channel=%08x, flags=%04hx, psize=%hu",
                                  pFrame->type(), pFrame->channel(), pFrame->flags(),
                                  pFrame->getPayloadSize()),
                     pFrame->payloadBegin(), pFrame->getPayloadSize());
    }
    return pFrame;
}

bool Connection::waitsInReceive(const Kivo::Timespan& timeout) const
{
    // The socket's receive time-out is the poll's: a wait of that length
    // can be the receive. Secure sockets and the handshake's deadline keep
    // the poll.
    return _receivedEnd == _receivedBegin && _receiveDeadline.isNever() &&
           timeout.totalMicroseconds() >= RECEIVE_POLL_USEC && !_secure;
}

bool Connection::receiveWithin()
{
    // Not under the connection's lock: senders go on while this waits.
    _receivedBegin = 0;
    _receivedEnd = 0;
    int got;
    try
    {
        got = _socket.receiveBytes(_received.data(), int(_received.size()));
    }
    catch (const Kivo::TimeoutException&)
    {
        return false;
    }
    if (got <= 0)
        throw ProtocolException("Connection unexpectedly closed");
    _receivedEnd = std::size_t(got);
    return true;
}

bool Connection::readable(const Kivo::Timespan& timeout)
{
    return _receivedEnd > _receivedBegin || _socket.poll(timeout, Kivo::Net::Socket::SELECT_READ);
}

void Connection::fillBuffer(std::size_t n, bool header)
{
    if (_receivedEnd - _receivedBegin >= n)
        return;
    // What is left moves to the front, so a whole frame always fits.
    if (_received.size() - _receivedBegin < n)
    {
        std::memmove(_received.data(), _received.data() + _receivedBegin, _receivedEnd - _receivedBegin);
        _receivedEnd -= _receivedBegin;
        _receivedBegin = 0;
    }
    // Each piece of the rest of a frame may take a few receive time-outs
    // to come.
    Kivo::Deadline giveUp = Kivo::Deadline::after(Kivo::Timespan(SOCKET_TIMEOUT_USEC));
    while (_receivedEnd - _receivedBegin < n)
    {
        awaitDeadline();
        int got;
        try
        {
            got = _socket.receiveBytes(_received.data() + _receivedEnd, int(_received.size() - _receivedEnd));
        }
        catch (const Kivo::TimeoutException&)
        {
            if (!giveUp.hasPassed())
                continue;
            throw;
        }
        if (got <= 0)
        {
            if (header && _receivedEnd == _receivedBegin)
                throw ProtocolException("Connection unexpectedly closed");
            throw ProtocolException("Incomplete frame received");
        }
        _receivedEnd += std::size_t(got);
        giveUp = Kivo::Deadline::after(Kivo::Timespan(SOCKET_TIMEOUT_USEC));
    }
}

int Connection::receiveNBytes(void* buffer, int length)
{
    char* p = static_cast<char*>(buffer);
    int received = 0;
    while (received < length)
    {
        awaitDeadline();
        int n = _socket.receiveBytes(p + received, length - received);
        if (n <= 0)
            throw ProtocolException("Incomplete frame received");
        received += n;
    }
    return received;
}

void Connection::awaitDeadline()
{
    if (_receiveDeadline.isNever())
        return;
    if (_receiveDeadline.hasPassed() ||
        !_socket.poll(_receiveDeadline.remaining(), Kivo::Net::Socket::SELECT_READ))
        throw Kivo::TimeoutException("Timeout waiting for HELO frame");
}

bool Connection::offeredFirstTo(const FrameQueue& queue, const Frame& frame) const
{
    if (frame.type() == FRAME_TYPE_BYE)
        return false;
    std::lock_guard<std::mutex> lock(_mutex);
    return !_handlers.empty() && _handlers.back().get() == &queue && queue.accepts(frame);
}

void Connection::processFrame(Frame::Ptr pFrame)
{
    if (pFrame->type() == FRAME_TYPE_BYE)
    {
        {
            std::lock_guard<std::mutex> lock(_mutex);
            if (_state == STATE_ESTABLISHED)
                _state = STATE_CLOSING_PEER;
        }
        returnFrame(pFrame);
        return;
    }

    Ptr pSelf(this, true);
    // A copy of its own: after a hand-off the next frame is dispatched on
    // another thread while this one may still be in a handler. Only the
    // handlers that may take the frame are copied, in their order: the
    // queues of other channels are left out. A short stack (the usual case)
    // is copied onto the thread's stack.
    FrameHandler::Ptr shortCopy[SHORT_HANDLER_STACK];
    std::vector<FrameHandler::Ptr> longCopy;
    FrameHandler::Ptr* pHandlers = shortCopy;
    std::size_t count = 0;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        auto offered = [&](std::size_t i)
        {
            const FrameQueue* pQueue = _handlerQueues[i];
            return !pQueue || pQueue->accepts(*pFrame);
        };
        for (std::size_t i = 0; i < _handlers.size(); ++i)
            count += offered(i) ? 1 : 0;
        const bool fits = count <= SHORT_HANDLER_STACK;
        std::size_t copied = 0;
        for (std::size_t i = 0; i < _handlers.size(); ++i)
        {
            if (!offered(i))
                continue;
            if (fits)
                shortCopy[copied++] = _handlers[i];
            else
                longCopy.push_back(_handlers[i]);
        }
        if (!fits)
            pHandlers = longCopy.data();
    }
    bool taken = false;
    for (std::size_t i = count; !taken && i-- > 0;)
    {
        try
        {
            taken = pHandlers[i]->handleFrame(pSelf, pFrame);
        }
        catch (const Kivo::Exception& exc)
        {
            _logger.warning("Frame handler exception: " + peerTextForLog(exc.displayText()));
        }
        catch (...)
        {
            _logger.warning("Frame handler exception.");
        }
    }
    if (!taken)
    {
        _logger.warning(Kivo::format("No handler for frame with type=%08x, channel=%08x.", pFrame->type(),
                                     pFrame->channel()));
        returnFrame(pFrame);
    }
}

} // namespace TCP
} // namespace Drovik
} // namespace Kivo
