#ifndef KIVO_NET_IPV4SOCKETADDRESSIMPL_H
#define KIVO_NET_IPV4SOCKETADDRESSIMPL_H

#include "kivo/net/socketaddressimpl.h"

#include <netinet/in.h>

namespace Kivo
{
namespace Net
{

// An IPv4 endpoint held as the platform's sockaddr_in.
class IPv4SocketAddressImpl : public SocketAddressImpl
{
public:
    // 0.0.0.0, port 0
    IPv4SocketAddressImpl();
    // Copies the structure as it is.
    explicit IPv4SocketAddressImpl(const struct sockaddr_in* addr);
    // 4 address bytes and a port, both already in network byte order.
    IPv4SocketAddressImpl(const void* addr, UInt16 port);

    IPAddress host() const override;
    UInt16 port() const override;
    int length() const override;
    const struct sockaddr* addr() const override;
    int af() const override;

private:
    struct sockaddr_in _addr;
};

} // namespace Net
} // namespace Kivo

#endif
