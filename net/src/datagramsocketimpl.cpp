/*
 * Sets up an IPv4 datagram socket during construction, or hands an existing descriptor to the
 * base.
 */
#include "kivo/net/datagramsocketimpl.h"

#include "kivo/exception.h"

namespace Kivo
{
namespace Net
{

DatagramSocketImpl::DatagramSocketImpl()
{
    init(AF_INET);
}

DatagramSocketImpl::DatagramSocketImpl(IPAddress::Family family)
{
    // Tested before init, so a refused family never gets as far as initSocket.
    if (family != IPAddress::IPv4)
        throw InvalidArgumentException("Invalid or unsupported address family passed to DatagramSocketImpl");
    init(AF_INET);
}

DatagramSocketImpl::DatagramSocketImpl(kivo_socket_t sockfd) : SocketImpl(sockfd) {}

DatagramSocketImpl::~DatagramSocketImpl() {}

void DatagramSocketImpl::init(int af)
{
    initSocket(af, SOCK_DGRAM);
}

} // namespace Net
} // namespace Kivo
