#ifndef KIVO_DROVIK_TCP_SERVERCONNECTION_H
#define KIVO_DROVIK_TCP_SERVERCONNECTION_H

#include "kivo/autoptr.h"
#include "kivo/logger.h"
#include "kivo/net/tcpserverconnection.h"
#include "kivo/net/tcpserverconnectionfactory.h"

namespace Kivo
{
namespace Drovik
{
namespace TCP
{

class Listener;

// Serves one accepted socket on a TCP server worker: runs a server-mode
// connection with the request and subscription handlers, filed with the
// connection manager under the peer's address while it lives. A connection
// unused since its handshake gives way to connections queued at the
// server.
class ServerConnection : public Kivo::Net::TCPServerConnection
{
public:
    ServerConnection(Kivo::AutoPtr<Listener> pListener, const Kivo::Net::StreamSocket& socket);
    ~ServerConnection() override;

    void run() override;

private:
    Kivo::AutoPtr<Listener> _pListener;
    Kivo::Logger& _logger;
};

// Makes a ServerConnection for every socket the listener's server accepts.
class ServerConnectionFactory : public Kivo::Net::TCPServerConnectionFactory
{
public:
    explicit ServerConnectionFactory(Kivo::AutoPtr<Listener> pListener);
    ~ServerConnectionFactory() override;

    Kivo::Net::TCPServerConnection* createConnection(const Kivo::Net::StreamSocket& socket) override;

private:
    Kivo::AutoPtr<Listener> _pListener;
};

} // namespace TCP
} // namespace Drovik
} // namespace Kivo

#endif
