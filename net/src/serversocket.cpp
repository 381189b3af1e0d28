/*
 * Offers a listening stream socket as a handle on a shared ServerSocketImpl. Calls are forwarded
 * to that implementation, and requireImpl checks its type when a plain Socket is converted or
 * assigned. The order is bind, listen, then accept; the constructors that take an address or a
 * port do the first two themselves.
 */
#include "kivo/net/serversocket.h"

#include "kivo/net/serversocketimpl.h"

namespace Kivo
{
namespace Net
{

ServerSocket::ServerSocket() : Socket(new ServerSocketImpl) {}

ServerSocket::ServerSocket(const Socket& socket) : Socket(socket)
{
    // The base already holds its reference here; if the check throws, the base destructor gives it
    // back.
    requireImpl<ServerSocketImpl>(*this);
}

ServerSocket::ServerSocket(const ServerSocket& socket) : Socket(socket) {}

ServerSocket::ServerSocket(const SocketAddress& address, int backlog) : Socket(new ServerSocketImpl)
{
    impl()->bind(address, true);
    impl()->listen(backlog);
}

ServerSocket::ServerSocket(UInt16 port, int backlog) : Socket(new ServerSocketImpl)
{
    impl()->bind(SocketAddress(IPAddress(), port), true);
    impl()->listen(backlog);
}

ServerSocket::ServerSocket(SocketImpl* pImpl, bool) : Socket(pImpl) {}

ServerSocket::~ServerSocket() {}

ServerSocket& ServerSocket::operator=(const Socket& socket)
{
    // Checked before the assignment, so a rejected socket leaves this one as it was.
    requireImpl<ServerSocketImpl>(socket);
    Socket::operator=(socket);
    return *this;
}

ServerSocket& ServerSocket::operator=(const ServerSocket& socket)
{
    Socket::operator=(socket);
    return *this;
}

void ServerSocket::bind(UInt16 port, bool reuseAddress)
{
    impl()->bind(SocketAddress(IPAddress(), port), reuseAddress);
}

void ServerSocket::bind(const SocketAddress& address, bool reuseAddress)
{
    impl()->bind(address, reuseAddress);
}

void ServerSocket::bind6(UInt16 port, bool reuseAddress, bool ipV6Only)
{
    impl()->bind6(SocketAddress(IPAddress(), port), reuseAddress, ipV6Only);
}

void ServerSocket::bind6(const SocketAddress& address, bool reuseAddress, bool ipV6Only)
{
    impl()->bind6(address, reuseAddress, ipV6Only);
}

void ServerSocket::listen(int backlog)
{
    impl()->listen(backlog);
}

StreamSocket ServerSocket::acceptConnection()
{
    SocketAddress clientAddr;
    return acceptConnection(clientAddr);
}

StreamSocket ServerSocket::acceptConnection(SocketAddress& clientAddr)
{
    return StreamSocket(impl()->acceptConnection(clientAddr));
}

} // namespace Net
} // namespace Kivo
