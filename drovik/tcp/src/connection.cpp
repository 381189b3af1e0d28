// Drovik TCP connection: its life cycle. Construction and settings, the
// state and its changes (close, abort), capabilities, channels and the
// handler stack, and the reader routine from handshake to the last event.
#include "kivo/drovik/tcp/connection.h"

#include "connectioninternals.h"
#include "framepool.h"

#include "kivo/bugcheck.h"
#include "kivo/drovik/tcp/framequeue.h"
#include "kivo/errorhandler.h"
#include "kivo/exception.h"
#include "kivo/monotonicclock.h"

#include <algorithm>

namespace Kivo
{
namespace Drovik
{
namespace TCP
{

using namespace ConnectionInternals;

namespace
{

const long HANDSHAKE_WAIT_USEC = 2000000;
const long GIVE_WAY_USEC = 1000000;
const std::size_t HANDLER_RESERVE = 64;
// Room for several full frames per read.
const std::size_t RECEIVE_BUFFER_SIZE = 16 * FRAME_DEFAULT_BUFFER_SIZE;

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
    _handlerOrders.reserve(HANDLER_RESERVE);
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
    return allocChannelLocked();
}

UInt32 Connection::allocChannelLocked()
{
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
    releaseChannelLocked(channel);
}

void Connection::releaseChannelLocked(UInt32 channel)
{
    auto it = std::lower_bound(_channelsInUse.begin(), _channelsInUse.end(), channel);
    if (it != _channelsInUse.end() && *it == channel)
        _channelsInUse.erase(it);
}

UInt32 Connection::allocChannelFor(Kivo::AutoPtr<FrameQueue>& pQueue)
{
    std::lock_guard<std::mutex> lock(lockedSoon(_mutex), std::adopt_lock);
    const UInt32 channel = allocChannelLocked();
    // Seen by the readers that look at the handler stack under this lock.
    pQueue->_channel = channel;
    addHandlerLocked(pQueue, pQueue.get(), true);
    return channel;
}

void Connection::releaseChannelOf(const FrameQueue& queue, UInt32 channel)
{
    KIVO_ASSERT(channel != 0);
    std::lock_guard<std::mutex> lock(lockedSoon(_mutex), std::adopt_lock);
    removeHandlerLocked(&queue);
    releaseChannelLocked(channel);
}

void Connection::pushFrameHandler(FrameHandler::Ptr pHandler)
{
    const FrameQueue* pQueue = dynamic_cast<const FrameQueue*>(pHandler.get());
    addHandler(pHandler, pQueue);
}

void Connection::pushFrameQueue(const Kivo::AutoPtr<FrameQueue>& pQueue)
{
    addHandler(pQueue, pQueue.get());
}

void Connection::popFrameHandler(FrameHandler::Ptr pHandler)
{
    removeHandler(pHandler.get());
}

void Connection::popFrameQueue(const FrameQueue& queue)
{
    removeHandler(&queue);
}

void Connection::addHandler(FrameHandler::Ptr pHandler, const FrameQueue* pQueue)
{
    std::lock_guard<std::mutex> lock(_mutex);
    addHandlerLocked(pHandler, pQueue);
}

void Connection::addHandlerLocked(FrameHandler::Ptr pHandler, const FrameQueue* pQueue, bool ownChannel)
{
    const UInt64 order = ++_handlersPushed;
    _handlers.push_back(pHandler);
    _handlerQueues.push_back(pQueue);
    _handlerOrders.push_back(ownChannel ? 0 : order);
    _newestQueue.store(pQueue);
    if (ownChannel)
        pQueue->_ownChannelOrder = order;
    else
        _newestOtherHandler.store(order);
}

void Connection::removeHandler(const FrameHandler* pHandler)
{
    std::lock_guard<std::mutex> lock(_mutex);
    removeHandlerLocked(pHandler);
}

void Connection::removeHandlerLocked(const FrameHandler* pHandler)
{
    for (std::size_t i = 0; i < _handlers.size(); ++i)
    {
        if (_handlers[i].get() == pHandler)
        {
            const UInt64 order = _handlerOrders[i];
            if (order == 0)
                _handlerQueues[i]->_ownChannelOrder = 0;
            _handlers.erase(_handlers.begin() + static_cast<std::ptrdiff_t>(i));
            _handlerQueues.erase(_handlerQueues.begin() + static_cast<std::ptrdiff_t>(i));
            _handlerOrders.erase(_handlerOrders.begin() + static_cast<std::ptrdiff_t>(i));
            _newestQueue.store(_handlerQueues.empty() ? nullptr : _handlerQueues.back());
            // The newest of the others goes: the next newest is looked for.
            if (order != 0 && order == _newestOtherHandler.load())
            {
                UInt64 newest = 0;
                for (UInt64 other : _handlerOrders)
                    newest = std::max(newest, other);
                _newestOtherHandler.store(newest);
            }
            break;
        }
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
        // Neither a Kivo nor a standard exception: a fault of this program.
        Kivo::ErrorHandler::handle();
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

} // namespace TCP
} // namespace Drovik
} // namespace Kivo
