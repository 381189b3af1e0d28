#include "kivo/drovik/tcp/connectionmanager.h"
#include "kivo/net/netexception.h"

#include "kivo/errorhandler.h"
#include "kivo/exception.h"
#include "kivo/thread.h"

#include <chrono>
#include <mutex>

namespace Kivo
{
namespace Drovik
{
namespace TCP
{

namespace
{

const Kivo::Timespan::TimeDiff DEFAULT_IDLE_TIMEOUT = 60 * Kivo::Timespan::SECONDS;
const long PENDING_WAIT_MS = 100;
// How long the destructor lets closed server connections end by themselves,
// and then how long aborted ones, before it gives up on them (so that a
// handler stuck for good cannot hold the program at exit).
const long SERVED_CLOSE_WAIT_MS = 2000;
const long SERVED_ABORT_WAIT_MS = 5000;
const Kivo::Timespan::TimeDiff DEFAULT_HANDSHAKE_TIMEOUT = 4 * Kivo::Timespan::SECONDS;

Kivo::Net::SocketAddress keyOf(const Kivo::URI& uri)
{
    return Kivo::Net::SocketAddress(uri.getHost(), static_cast<UInt16>(uri.getPort()));
}

} // namespace

ConnectionManager::ConnectionManager(Kivo::ThreadPool& threadPool)
    : _pSocketFactory(new SocketFactory), _idleTimeout(DEFAULT_IDLE_TIMEOUT),
      _handshakeTimeout(DEFAULT_HANDSHAKE_TIMEOUT), _threadPool(threadPool)
{
}

ConnectionManager::ConnectionManager(SocketFactory::Ptr pSocketFactory, Kivo::ThreadPool& threadPool)
    : _pSocketFactory(pSocketFactory), _idleTimeout(DEFAULT_IDLE_TIMEOUT),
      _handshakeTimeout(DEFAULT_HANDSHAKE_TIMEOUT), _threadPool(threadPool)
{
}

ConnectionManager::~ConnectionManager()
{
    try
    {
        shutdown();
    }
    catch (const Kivo::Exception& exc)
    {
        // A destructor passes nothing on: the error handler hears of it.
        Kivo::ErrorHandler::handle(exc);
    }
    catch (...)
    {
        Kivo::ErrorHandler::handle();
    }
    std::unique_lock<Kivo::FastMutex> lock(_mutex);
    const auto ended = [this] { return _served.empty(); };
    if (!_servedEnded.wait_for(lock, std::chrono::milliseconds(SERVED_CLOSE_WAIT_MS), ended))
    {
        for (auto& entry : _served)
            entry.second->abort();
        _servedEnded.wait_for(lock, std::chrono::milliseconds(SERVED_ABORT_WAIT_MS), ended);
    }
}

Connection::Ptr ConnectionManager::getConnection(const Kivo::URI& uri)
{
    Kivo::FastMutex::ScopedLock lock(_mutex);
    Kivo::Net::SocketAddress key = keyOf(uri);
    while (_pending.count(key) != 0)
    {
        _mutex.unlock();
        Kivo::Thread::sleep(PENDING_WAIT_MS);
        _mutex.lock();
    }

    auto it = _connections.find(key);
    if (it != _connections.end())
    {
        if (it->second->state() == Connection::STATE_ESTABLISHED)
            return it->second;
        _connections.erase(it);
    }

    _pending.insert(key);
    Connection::Ptr pConnection;
    _mutex.unlock();
    try
    {
        pConnection = createConnection(uri);
    }
    catch (...)
    {
        _mutex.lock();
        _pending.erase(key);
        throw;
    }
    _mutex.lock();
    _pending.erase(key);
    _connections[key] = pConnection;
    return pConnection;
}

Connection::Ptr ConnectionManager::createConnection(const Kivo::URI& uri)
{
    Kivo::Net::StreamSocket socket = _pSocketFactory->createSocket(uri);
    // Connecting on loopback to a port nobody listens on any more, the
    // kernel may pick that same port as the source: the socket then is
    // connected to itself and would answer its own handshake for good.
    const Kivo::Net::SocketAddress local = socket.address();
    const Kivo::Net::SocketAddress peer = socket.peerAddress();
    if (!(local < peer) && !(peer < local))
    {
        socket.close();
        throw Kivo::Net::ConnectionRefusedException("Socket connected to itself", uri.toString());
    }
    Connection::Ptr pConnection = new Connection(socket, Connection::MODE_CLIENT);
    pConnection->setIdleTimeout(getIdleTimeout());
    // The server's HELO is awaited as long as the handshake here: a server
    // under load may take up a new connection only seconds after accepting
    // it, and a shorter wait of the connection's own would fail it anyway.
    pConnection->setHandshakeTimeout(getHandshakeTimeout());
    // The routine keeps the connection alive until it has ended, even when
    // the wait below gives up on it.
    pConnection->startOn(_threadPool);
    if (pConnection->waitReady(getHandshakeTimeout()))
        return pConnection;
    pConnection->close();
    throw Kivo::TimeoutException("Timeout while waiting for handshake completion with endpoint",
                                 uri.toString());
}

Connection::Ptr ConnectionManager::findConnection(const Kivo::Net::SocketAddress& address)
{
    Kivo::FastMutex::ScopedLock lock(_mutex);
    auto it = _connections.find(address);
    if (it == _connections.end())
        return Connection::Ptr();
    const Connection::ConnectionState state = it->second->state();
    if (state == Connection::STATE_ESTABLISHED)
        return it->second;
    // A server connection is registered before its handshake ends: only one
    // that has left the established state is dropped.
    if (state > Connection::STATE_ESTABLISHED)
        _connections.erase(it);
    return Connection::Ptr();
}

void ConnectionManager::registerConnection(Connection::Ptr pConnection)
{
    Kivo::FastMutex::ScopedLock lock(_mutex);
    Kivo::Net::SocketAddress key = pConnection->remoteAddress();
    auto it = _connections.find(key);
    if (it != _connections.end())
        it->second->abort();
    _connections[key] = pConnection;
    _served[pConnection.get()] = pConnection;
    pConnection->setIdleTimeout(getIdleTimeout());
}

void ConnectionManager::unregisterConnection(Connection::Ptr pConnection)
{
    Kivo::FastMutex::ScopedLock lock(_mutex);
    for (auto it = _connections.begin(); it != _connections.end(); ++it)
    {
        if (it->second == pConnection)
        {
            _connections.erase(it);
            break;
        }
    }
    // Notified under the lock: the destructor may go ahead once it is free.
    if (_served.erase(pConnection.get()) != 0)
        _servedEnded.notify_all();
}

void ConnectionManager::shutdown()
{
    Kivo::FastMutex::ScopedLock lock(_mutex);
    for (auto& entry : _connections)
        entry.second->close();
    _connections.clear();
}

void ConnectionManager::setIdleTimeout(const Kivo::Timespan& timeout)
{
    _idleTimeout = timeout.totalMicroseconds();
}

Kivo::Timespan ConnectionManager::getIdleTimeout() const
{
    return Kivo::Timespan(_idleTimeout.load());
}

void ConnectionManager::setHandshakeTimeout(const Kivo::Timespan& timeout)
{
    _handshakeTimeout = timeout.totalMicroseconds();
}

Kivo::Timespan ConnectionManager::getHandshakeTimeout() const
{
    return Kivo::Timespan(_handshakeTimeout.load());
}

ConnectionManager& ConnectionManager::defaultManager()
{
    // A function-local static is created once even when first calls race.
    static ConnectionManager manager(Kivo::ThreadPool::defaultPool());
    return manager;
}

} // namespace TCP
} // namespace Drovik
} // namespace Kivo
