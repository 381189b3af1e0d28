#ifndef KIVO_NET_SERVERSOCKET_H
#define KIVO_NET_SERVERSOCKET_H

#include "kivo/net/socket.h"
#include "kivo/net/streamsocket.h"

namespace Kivo
{
namespace Net
{

// A listening TCP socket that accepts connections.
class ServerSocket : public Socket
{
public:
    // No descriptor until bind.
    ServerSocket();
    // Shares the implementation of a socket that must be a server socket.
    ServerSocket(const Socket& socket);
    ServerSocket(const ServerSocket& socket);
    // Bound with address reuse on, and listening.
    ServerSocket(const SocketAddress& address, int backlog = 64);
    // The same on the wildcard address.
    ServerSocket(UInt16 port, int backlog = 64);
    ~ServerSocket() override;

    ServerSocket& operator=(const Socket& socket);
    ServerSocket& operator=(const ServerSocket& socket);

    // Binds to the wildcard address with the port.
    virtual void bind(UInt16 port, bool reuseAddress = false);
    virtual void bind(const SocketAddress& address, bool reuseAddress = false);
    // Always throws NotImplementedException: IPv4 only.
    virtual void bind6(UInt16 port, bool reuseAddress = false, bool ipV6Only = false);
    virtual void bind6(const SocketAddress& address, bool reuseAddress = false, bool ipV6Only = false);
    virtual void listen(int backlog = 64);
    virtual StreamSocket acceptConnection();
    virtual StreamSocket acceptConnection(SocketAddress& clientAddr);

protected:
    // Takes over the implementation without a type test.
    ServerSocket(SocketImpl* pImpl, bool);
};

} // namespace Net
} // namespace Kivo

#endif
