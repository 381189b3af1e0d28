#ifndef KIVO_NET_DATAGRAMSOCKETIMPL_H
#define KIVO_NET_DATAGRAMSOCKETIMPL_H

#include "kivo/net/ipaddress.h"
#include "kivo/net/socketimpl.h"

namespace Kivo
{
namespace Net
{

// The implementation of a UDP socket; it has its descriptor from the start.
class DatagramSocketImpl : public SocketImpl
{
public:
    DatagramSocketImpl();
    // Only IPv4 is accepted.
    explicit DatagramSocketImpl(IPAddress::Family family);
    explicit DatagramSocketImpl(kivo_socket_t sockfd);

protected:
    ~DatagramSocketImpl() override;
    void init(int af) override;
};

} // namespace Net
} // namespace Kivo

#endif
