#include "kivo/drovik/tcp/listener.h"
#include "kivo/drovik/uriutility.h"

#include "freedmemory.h"

#include "kivo/drovik/eventdispatcher.h"
#include "kivo/drovik/orb.h"
#include "kivo/drovik/tcp/connectionmanager.h"
#include "kivo/drovik/tcp/messageframehandler.h"
#include "kivo/drovik/tcp/serverconnection.h"
#include "kivo/drovik/tcp/transport.h"
#include "kivo/net/socketaddress.h"

#include <algorithm>
#include <vector>

namespace Kivo
{
namespace Drovik
{
namespace TCP
{

namespace
{

const Kivo::Timespan::TimeDiff DEFAULT_TIMEOUT = 30 * Kivo::Timespan::SECONDS;
const Kivo::Timespan::TimeDiff DEFAULT_SUBSCRIPTION_TIMEOUT = 60 * Kivo::Timespan::SECONDS;
const Kivo::Timespan::TimeDiff DEFAULT_HANDSHAKE_TIMEOUT = 2 * Kivo::Timespan::SECONDS;
const Kivo::Timespan::TimeDiff MANAGER_IDLE_TIMEOUT = -1;
const int CONNECTION_THREADS_IDLE_SECONDS = 60;
const int SERVER_BACKLOG = 64;
const std::string NO_ADDRESS("0.0.0.0:0");

} // namespace

// The listener's timer runs it while the listener lives: the destructor
// stops the timer first. Besides the expired subscriptions it ends the
// threads that a burst of connections left idle for the pools' idle time:
// a pool reclaims them only when asked or when it starts tasks, so after
// the last client has gone they would stay, with their memory, for good.
class Listener::ExpirySweep : public TimerTask
{
public:
    explicit ExpirySweep(Listener& listener) : _listener(listener) {}

    void run() override
    {
        _listener.dropExpiredSubscriptions();
        Kivo::ThreadPool& connectionThreads = connectionThreadPool();
        Kivo::ThreadPool& managerThreads = _listener.connectionManager().threadPool();
        releaseDueFreedMemory();
        const int before = connectionThreads.allocated() + managerThreads.allocated();
        connectionThreads.collect();
        managerThreads.collect();
        // Threads asked to end now have ended by the next sweep, and only
        // then is the memory their heaps hold free to give back.
        if (connectionThreads.allocated() + managerThreads.allocated() < before)
            releaseFreedMemoryAfter(Kivo::Timespan(EXPIRY_SWEEP_MS / 2 * Kivo::Timespan::MILLISECONDS));
    }

private:
    Listener& _listener;
};

// Tries the pending starts of the listener's in-order frame handlers.
class Listener::PendingStartSweep : public TimerTask
{
public:
    explicit PendingStartSweep(Listener& listener) : _listener(listener) {}

    void run() override { _listener.retryPendingStarts(); }

private:
    Listener& _listener;
};

ConnectionManager& Listener::defaultConnectionManager()
{
    return ConnectionManager::defaultManager();
}

Listener::Listener(ConnectionManager& connectionManager)
    : EventListener(NO_ADDRESS), _connectionManager(connectionManager), _timeout(DEFAULT_TIMEOUT),
      _eventSubscriptionTimeout(DEFAULT_SUBSCRIPTION_TIMEOUT), _handshakeTimeout(DEFAULT_HANDSHAKE_TIMEOUT),
      _idleTimeout(MANAGER_IDLE_TIMEOUT), _secure(false), _nextSubscription(1)
{
}

Listener::Listener(const std::string& endPoint, ConnectionManager& connectionManager)
    : Listener(endPoint, Kivo::Net::TCPServerParams::Ptr(), connectionManager)
{
}

Listener::Listener(const std::string& endPoint, const Kivo::Net::ServerSocket& socket,
                   Kivo::Net::TCPServerParams::Ptr pParams, ConnectionManager& connectionManager)
    : EventListener(endPoint), _connectionManager(connectionManager), _timeout(DEFAULT_TIMEOUT),
      _eventSubscriptionTimeout(DEFAULT_SUBSCRIPTION_TIMEOUT), _handshakeTimeout(DEFAULT_HANDSHAKE_TIMEOUT),
      _idleTimeout(MANAGER_IDLE_TIMEOUT), _secure(socket.secure()), _nextSubscription(1)
{
    createServer(socket, pParams);
}

Listener::Listener(const std::string& endPoint, Kivo::Net::TCPServerParams::Ptr pParams,
                   ConnectionManager& connectionManager)
    : EventListener(endPoint), _connectionManager(connectionManager), _timeout(DEFAULT_TIMEOUT),
      _eventSubscriptionTimeout(DEFAULT_SUBSCRIPTION_TIMEOUT), _handshakeTimeout(DEFAULT_HANDSHAKE_TIMEOUT),
      _idleTimeout(MANAGER_IDLE_TIMEOUT), _secure(false), _nextSubscription(1)
{
    createServer(Kivo::Net::ServerSocket(Kivo::Net::SocketAddress(endPoint), SERVER_BACKLOG), pParams);
}

Listener::~Listener()
{
    // The timer stops first, so no renewal runs while subscriptions go.
    _timer.cancel(true);
}

void Listener::createServer(const Kivo::Net::ServerSocket& socket, Kivo::Net::TCPServerParams::Ptr pParams)
{
    // The factory counts the listener: the two hold each other until stop.
    Kivo::Net::TCPServerConnectionFactory::Ptr pFactory(new ServerConnectionFactory(Ptr(this, true), true));
    _pServer = new Kivo::Net::TCPServer(pFactory, connectionThreadPool(), socket, pParams);
    _timer.scheduleAtFixedRate(new ExpirySweep(*this), EXPIRY_SWEEP_MS, EXPIRY_SWEEP_MS);
}

void Listener::watchSubscriptions(const std::string& objectURI)
{
    Kivo::FastMutex::ScopedLock lock(_watchedMutex);
    _watchedObjects.insert(objectURI);
}

void Listener::dropExpiredSubscriptions()
{
    std::vector<std::string> watched;
    {
        Kivo::FastMutex::ScopedLock lock(_watchedMutex);
        watched.assign(_watchedObjects.begin(), _watchedObjects.end());
    }
    for (const std::string& uri : watched)
    {
        // Counted and forgotten under the lock, so that a subscription
        // taken meanwhile (which watches the object again) is not missed.
        Kivo::FastMutex::ScopedLock lock(_watchedMutex);
        std::size_t live = 0;
        try
        {
            live = ORB::instance().findEventDispatcher(uri, Transport::PROTOCOL)->liveSubscribers();
        }
        catch (Kivo::NotFoundException&)
        {
            // The object or its dispatcher has gone, and its subscribers with it.
        }
        if (live == 0)
            _watchedObjects.erase(uri);
    }
}

void Listener::retryStartLater(Kivo::AutoPtr<MessageFrameHandler> pHandler)
{
    // The caller holds a handler, and the handler the listener: what is let
    // go of here is not the listener's last reference.
    std::vector<Kivo::AutoPtr<MessageFrameHandler>> started;
    Kivo::FastMutex::ScopedLock lock(_pendingMutex);
    if (_pendingStopped)
        return;
    started.swap(_startedHandlers);
    if (std::find(_pendingStarts.begin(), _pendingStarts.end(), pHandler) == _pendingStarts.end())
        _pendingStarts.push_back(std::move(pHandler));
    if (!_pPendingStartSweep)
    {
        _pPendingStartSweep = new PendingStartSweep(*this);
        _timer.scheduleAtFixedRate(_pPendingStartSweep, PENDING_START_SWEEP_MS, PENDING_START_SWEEP_MS);
    }
}

void Listener::retryPendingStarts()
{
    Kivo::FastMutex::ScopedLock sweepLock(_sweepMutex);
    std::vector<Kivo::AutoPtr<MessageFrameHandler>> pending;
    {
        Kivo::FastMutex::ScopedLock lock(_pendingMutex);
        if (_pendingStopped)
            return;
        if (_pendingStarts.empty())
        {
            // Nothing pending: the sweep ends until a start is pending again.
            if (_pPendingStartSweep)
                _pPendingStartSweep->cancel();
            _pPendingStartSweep = nullptr;
            return;
        }
        pending.swap(_pendingStarts);
    }
    std::vector<bool> stillPending;
    stillPending.reserve(pending.size());
    for (auto& pHandler : pending)
        stillPending.push_back(pHandler->retryPendingStart());
    // The handlers go back to the listener, none is let go of here.
    Kivo::FastMutex::ScopedLock lock(_pendingMutex);
    for (std::size_t i = 0; i < pending.size(); ++i)
    {
        auto& list = stillPending[i] && !_pendingStopped ? _pendingStarts : _startedHandlers;
        if (std::find(list.begin(), list.end(), pending[i]) == list.end())
            list.push_back(std::move(pending[i]));
    }
    pending.clear();
}

std::streamsize Listener::getMaxMessageSize() const
{
    return _maxMessageSize;
}

void Listener::setMaxMessageSize(std::streamsize size)
{
    _maxMessageSize = size;
}

std::size_t Listener::getMaxSubscriptionsPerConnection() const
{
    return _maxSubscriptions;
}

void Listener::setMaxSubscriptionsPerConnection(std::size_t max)
{
    _maxSubscriptions = max;
}

void Listener::start()
{
    Kivo::FastMutex::ScopedLock lock(_serverMutex);
    if (_pServer)
        _pServer->start();
}

void Listener::stop()
{
    Kivo::SharedPtr<Kivo::Net::TCPServer> pServer;
    {
        Kivo::FastMutex::ScopedLock lock(_serverMutex);
        pServer = _pServer;
        _pServer = nullptr;
    }
    if (pServer)
        pServer->stop();
    // The pending starts end here: the sweep is called off, a running one
    // has ended once the sweep lock is had, the messages still waiting are
    // given up, and the handlers are let go of on this thread, which still
    // holds the listener.
    std::vector<Kivo::AutoPtr<MessageFrameHandler>> pending;
    std::vector<Kivo::AutoPtr<MessageFrameHandler>> started;
    {
        Kivo::FastMutex::ScopedLock lock(_pendingMutex);
        _pendingStopped = true;
        if (_pPendingStartSweep)
            _pPendingStartSweep->cancel();
    }
    {
        Kivo::FastMutex::ScopedLock sweepLock(_sweepMutex);
        Kivo::FastMutex::ScopedLock lock(_pendingMutex);
        pending.swap(_pendingStarts);
        started.swap(_startedHandlers);
        _pPendingStartSweep = nullptr;
    }
    // Their messages would wait for good, holding their connections.
    for (auto& pHandler : pending)
        pHandler->abandonPendingStart();
}

const std::string& Listener::protocol() const
{
    return Transport::PROTOCOL;
}

std::string Listener::createURI(const std::string& typeId, const std::string& objectId)
{
    return (_secure ? "drovik.tcps://" : "drovik.tcp://") + endPoint() +
           URIUtility::createURIPath(objectId, typeId, protocol());
}

// Objects served here are found by the URI createURI gives them, in the
// broker's own table: no other URI reaches them directly.
bool Listener::handlesURI(const std::string&)
{
    return false;
}

// The broker keeps the objects and finds the skeleton for each request:
// this listener holds nothing per object.
void Listener::registerObject(Kivo::AutoPtr<RemoteObject>, Kivo::AutoPtr<Skeleton>) {}

void Listener::unregisterObject(Kivo::AutoPtr<RemoteObject>) {}

Kivo::Timespan Listener::getTimeout() const
{
    return Kivo::Timespan(_timeout.load());
}

void Listener::setTimeout(const Kivo::Timespan& timeout)
{
    _timeout = timeout.totalMicroseconds();
}

Kivo::Timespan Listener::getHandshakeTimeout() const
{
    return Kivo::Timespan(_handshakeTimeout.load());
}

void Listener::setHandshakeTimeout(const Kivo::Timespan& timeout)
{
    _handshakeTimeout = timeout.totalMicroseconds();
}

Kivo::Timespan Listener::getIdleTimeout() const
{
    const Kivo::Timespan::TimeDiff timeout = _idleTimeout;
    return timeout < 0 ? _connectionManager.getIdleTimeout() : Kivo::Timespan(timeout);
}

void Listener::setIdleTimeout(const Kivo::Timespan& timeout)
{
    _idleTimeout = timeout.totalMicroseconds();
}

Kivo::Timespan Listener::getGiveWayTimeout() const
{
    return Kivo::Timespan(_giveWayTimeout.load());
}

void Listener::setGiveWayTimeout(const Kivo::Timespan& timeout)
{
    _giveWayTimeout = timeout.totalMicroseconds();
}

Kivo::ThreadPool& Listener::connectionThreadPool()
{
    // Never destroyed: workers of servers still stopping may run on it while
    // the program ends.
    static Kivo::ThreadPool* pPool =
        new Kivo::ThreadPool("Drovik.TCP", 1, CONNECTION_THREADS, CONNECTION_THREADS_IDLE_SECONDS);
    return *pPool;
}

Kivo::Timespan Listener::getEventSubscriptionTimeout() const
{
    return Kivo::Timespan(_eventSubscriptionTimeout.load());
}

void Listener::setEventSubscriptionTimeout(const Kivo::Timespan& timeout)
{
    _eventSubscriptionTimeout = timeout.totalMicroseconds();
}

} // namespace TCP
} // namespace Drovik
} // namespace Kivo
