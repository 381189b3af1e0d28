#include "kivo/drovik/tcp/serverconnection.h"

#include "kivo/drovik/tcp/connection.h"
#include "kivo/drovik/tcp/connectionmanager.h"
#include "kivo/drovik/tcp/eventsubscriptionframehandler.h"
#include "kivo/drovik/tcp/listener.h"
#include "kivo/drovik/tcp/messageframehandler.h"
#include "kivo/net/tcpserverdispatcher.h"

namespace Kivo
{
namespace Drovik
{
namespace TCP
{

ServerConnection::ServerConnection(Kivo::AutoPtr<Listener> pListener, const Kivo::Net::StreamSocket& socket)
    : TCPServerConnection(socket), _pListener(pListener),
      _pConnection(new Connection(socket, Connection::MODE_SERVER)),
      _logger(Kivo::Logger::get("Drovik.TCP.ServerConnection"))
{
    _pConnection->setHandshakeTimeout(_pListener->getHandshakeTimeout());
    _pConnection->giveWayWhen([this] { return connectionsWaiting(); });
    _pConnection->setGiveWayTimeout(_pListener->getGiveWayTimeout());
    // Requests complete in one frame are served on the thread that read
    // them while a thread of the pool that serves requests reads on.
    _pConnection->allowHandOff(_pListener->connectionManager().threadPool());
}

ServerConnection::~ServerConnection()
{
    // Deleted while the connection waited for input: its idle time-out
    // passed, or the server stops. This may be the poller's thread, which
    // must not wait for the peer.
    if (_begun && !_ended)
    {
        _pConnection->endPaused();
        end();
    }
}

Connection::Greeting ServerConnection::greet()
{
    return _pConnection->greetPeer();
}

void ServerConnection::run()
{
    try
    {
        if (!_begun)
            begin();
        if (!runByServer())
        {
            _pConnection->run();
        }
        else if (_pConnection->serveUntilIdle())
        {
            // The server calls run again when the peer's next bytes come, or
            // deletes this once the idle time-out has passed.
            resumeOnInput(_pConnection->idleTimeLeft());
            return;
        }
    }
    catch (const Kivo::Exception& exc)
    {
        _logger.log(exc);
    }
    end();
}

Kivo::Timespan ServerConnection::inputWaitExpired()
{
    // Frames other threads sent meanwhile count as traffic.
    if (_greeting || _pConnection->idleTimeoutExpired())
        return Kivo::Timespan(0);
    return _pConnection->idleTimeLeft();
}

Kivo::Net::TCPServerConnection::InputAction ServerConnection::inputArrived()
{
    if (!_greeting)
        return SERVE_INPUT;
    switch (greet())
    {
    case Connection::GREETING_WAITING:
        return AWAIT_MORE_INPUT;
    case Connection::GREETING_DONE:
        _greeting = false;
        return SERVE_INPUT;
    case Connection::GREETING_FAILED:
        break;
    }
    return DROP_CONNECTION;
}

void ServerConnection::begin()
{
    _logger.debug("ServerConnection started.");
    _begun = true;
    // Newest first: the channel queues of running requests, then requests,
    // then subscriptions.
    _pSubscriptionHandler = new EventSubscriptionFrameHandler(_pListener);
    _pRequestHandler = new RequestFrameHandler(_pListener);
    _pConnection->pushFrameHandler(_pSubscriptionHandler);
    _pConnection->pushFrameHandler(_pRequestHandler);
    _pListener->connectionManager().registerConnection(_pConnection);
    _pConnection->setIdleTimeout(_pListener->getIdleTimeout());
}

void ServerConnection::end()
{
    _ended = true;
    _pConnection->popFrameHandler(_pRequestHandler);
    _pConnection->popFrameHandler(_pSubscriptionHandler);
    _logger.debug("ServerConnection done.");
    // Last: the manager's destructor waits for this, and what it guards
    // (the manager, the program's loggers) may go as soon as it returns.
    _pListener->connectionManager().unregisterConnection(_pConnection);
}

ServerConnectionFactory::ServerConnectionFactory(Kivo::AutoPtr<Listener> pListener, bool greetOnAccept)
    : _pListener(pListener), _greetOnAccept(greetOnAccept)
{
}

ServerConnectionFactory::~ServerConnectionFactory() = default;

Kivo::Net::TCPServerConnection*
ServerConnectionFactory::createConnection(const Kivo::Net::StreamSocket& socket)
{
    return new ServerConnection(_pListener, socket);
}

bool ServerConnectionFactory::takeAccepted(const Kivo::Net::StreamSocket& socket,
                                           const std::shared_ptr<Kivo::Net::TCPServerDispatcher>& pDispatcher)
{
    // The first bytes on a secure socket are not the peer's HELO yet: its
    // worker shakes hands.
    if (!_greetOnAccept || socket.secure())
        return false;
    std::unique_ptr<ServerConnection> pConnection(new ServerConnection(_pListener, socket));
    switch (pConnection->greet())
    {
    case Connection::GREETING_DONE:
        pDispatcher->enqueue(std::move(pConnection));
        break;
    case Connection::GREETING_FAILED:
        break;
    case Connection::GREETING_WAITING:
        // The rest of the HELO is awaited without a thread of its own.
        pConnection->greetOnInput();
        pDispatcher->awaitFirstInput(std::move(pConnection), _pListener->getHandshakeTimeout());
        break;
    }
    return true;
}

} // namespace TCP
} // namespace Drovik
} // namespace Kivo
