#include "kivo/drovik/tcp/serverconnection.h"

#include "kivo/drovik/tcp/connection.h"
#include "kivo/drovik/tcp/connectionmanager.h"
#include "kivo/drovik/tcp/eventsubscriptionframehandler.h"
#include "kivo/drovik/tcp/listener.h"
#include "kivo/drovik/tcp/messageframehandler.h"

namespace Kivo
{
namespace Drovik
{
namespace TCP
{

ServerConnection::ServerConnection(Kivo::AutoPtr<Listener> pListener, const Kivo::Net::StreamSocket& socket)
    : TCPServerConnection(socket), _pListener(pListener),
      _logger(Kivo::Logger::get("Drovik.TCP.ServerConnection"))
{
}

ServerConnection::~ServerConnection() = default;

void ServerConnection::run()
{
    _logger.debug("ServerConnection started.");
    Connection::Ptr pConnection = new Connection(socket(), Connection::MODE_SERVER);
    pConnection->setHandshakeTimeout(_pListener->getHandshakeTimeout());
    pConnection->giveWayWhen([this] { return connectionsWaiting(); });
    pConnection->setGiveWayTimeout(_pListener->getGiveWayTimeout());
    // Requests complete in one frame are served on the thread that read
    // them while a thread of the pool that serves requests reads on.
    pConnection->allowHandOff(_pListener->connectionManager().threadPool());
    // Newest first: the channel queues of running requests, then requests,
    // then subscriptions.
    FrameHandler::Ptr pSubscriptionHandler = new EventSubscriptionFrameHandler(_pListener);
    FrameHandler::Ptr pRequestHandler = new RequestFrameHandler(_pListener);
    pConnection->pushFrameHandler(pSubscriptionHandler);
    pConnection->pushFrameHandler(pRequestHandler);
    ConnectionManager& manager = _pListener->connectionManager();
    try
    {
        manager.registerConnection(pConnection);
        pConnection->setIdleTimeout(_pListener->getIdleTimeout());
        pConnection->run();
    }
    catch (const Kivo::Exception& exc)
    {
        _logger.log(exc);
    }
    pConnection->popFrameHandler(pRequestHandler);
    pConnection->popFrameHandler(pSubscriptionHandler);
    _logger.debug("ServerConnection done.");
    // Last: the manager's destructor waits for this, and what it guards
    // (the manager, the program's loggers) may go as soon as it returns.
    manager.unregisterConnection(pConnection);
}

ServerConnectionFactory::ServerConnectionFactory(Kivo::AutoPtr<Listener> pListener) : _pListener(pListener) {}

ServerConnectionFactory::~ServerConnectionFactory() = default;

Kivo::Net::TCPServerConnection*
ServerConnectionFactory::createConnection(const Kivo::Net::StreamSocket& socket)
{
    return new ServerConnection(_pListener, socket);
}

} // namespace TCP
} // namespace Drovik
} // namespace Kivo
