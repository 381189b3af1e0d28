#ifndef KIVO_DROVIK_TCP_SERVERCONNECTION_H
#define KIVO_DROVIK_TCP_SERVERCONNECTION_H

#include "kivo/autoptr.h"
#include "kivo/drovik/tcp/connection.h"
#include "kivo/logger.h"
#include "kivo/net/tcpserverconnection.h"
#include "kivo/net/tcpserverconnectionfactory.h"

#include <memory>

namespace Kivo
{
namespace Drovik
{
namespace TCP
{

class Listener;

// Serves one accepted socket on TCP server workers: runs a server-mode
// connection with the request and subscription handlers, filed with the
// connection manager under the peer's address while it lives. The
// connection is made with the object, so that its handshake can be answered
// before a worker runs it (greet). Idle, the connection waits for the
// peer's next bytes in the server's poller without a worker
// (Connection::serveUntilIdle), and run is called again when they come; the
// server deletes a connection that waited there past its idle time-out, or
// when it stops, which closes it with BYE (Connection::endPaused).
class ServerConnection : public Kivo::Net::TCPServerConnection
{
public:
    ServerConnection(Kivo::AutoPtr<Listener> pListener, const Kivo::Net::StreamSocket& socket);
    ~ServerConnection() override;

    // Before run, without waiting: answers the peer's handshake once its
    // HELO has come (Connection::greetPeer).
    Connection::Greeting greet();
    // Has the connection's first input, while it waits in the server's
    // poller (TCPServerDispatcher::awaitFirstInput), go to its handshake:
    // it is run once the handshake is done.
    void greetOnInput() { _greeting = true; }
    void run() override;

protected:
    // Frames sent on the connection while it waited (replies, events to a
    // subscriber behind it) count as activity, as they do while it is read.
    // A handshake that did not come in time ends the connection.
    Kivo::Timespan inputWaitExpired() override;
    // While the handshake is awaited: answers it as far as it has come.
    InputAction inputArrived() override;

private:
    // Pushes the handlers and files the connection: before the first run.
    void begin();
    // Undoes begin once the connection has ended.
    void end();

    Kivo::AutoPtr<Listener> _pListener;
    Connection::Ptr _pConnection;
    FrameHandler::Ptr _pSubscriptionHandler;
    FrameHandler::Ptr _pRequestHandler;
    bool _begun = false;
    bool _ended = false;
    // Whether input goes to the handshake (greetOnInput).
    bool _greeting = false;
    Kivo::Logger& _logger;
};

// Makes a ServerConnection for every socket the listener's server accepts.
// With greetOnAccept, it answers each connection's handshake as its HELO
// comes, on the accept thread or on the server's poller (a client waits
// only so long for the server's HELO, and the workers may all be busy),
// instead of when a worker takes the connection up. A secure socket's
// first bytes are not the HELO yet: its worker shakes hands.
class ServerConnectionFactory : public Kivo::Net::TCPServerConnectionFactory
{
public:
    explicit ServerConnectionFactory(Kivo::AutoPtr<Listener> pListener, bool greetOnAccept = false);
    ~ServerConnectionFactory() override;

    Kivo::Net::TCPServerConnection* createConnection(const Kivo::Net::StreamSocket& socket) override;
    bool takeAccepted(const Kivo::Net::StreamSocket& socket,
                      const std::shared_ptr<Kivo::Net::TCPServerDispatcher>& pDispatcher) override;

private:
    Kivo::AutoPtr<Listener> _pListener;
    bool _greetOnAccept;
};

} // namespace TCP
} // namespace Drovik
} // namespace Kivo

#endif
