#ifndef KIVO_NET_TCPSERVERCONNECTIONFACTORY_H
#define KIVO_NET_TCPSERVERCONNECTIONFACTORY_H

#include "kivo/net/tcpserverconnection.h"
#include "kivo/sharedptr.h"

namespace Kivo
{
namespace Net
{

// Makes the connection object for each accepted socket. Servers hold it by
// shared pointer, so one factory may serve several servers.
class TCPServerConnectionFactory
{
public:
    typedef SharedPtr<TCPServerConnectionFactory> Ptr;

    virtual ~TCPServerConnectionFactory();

    // A new connection object for the socket, owned by the caller.
    virtual TCPServerConnection* createConnection(const StreamSocket& socket) = 0;

protected:
    TCPServerConnectionFactory();

private:
    TCPServerConnectionFactory(const TCPServerConnectionFactory&) = delete;
    TCPServerConnectionFactory& operator=(const TCPServerConnectionFactory&) = delete;
};

} // namespace Net
} // namespace Kivo

#endif
