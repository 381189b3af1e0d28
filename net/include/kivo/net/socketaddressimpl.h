#ifndef KIVO_NET_SOCKETADDRESSIMPL_H
#define KIVO_NET_SOCKETADDRESSIMPL_H

#include "kivo/net/ipaddress.h"
#include "kivo/refcountedobject.h"
#include "kivo/types.h"

#include <sys/socket.h>

namespace Kivo
{
namespace Net
{

// The shared, immutable body of a SocketAddress; one subclass per family.
// Each object holds one network start-up reference while it lives.
class SocketAddressImpl : public RefCountedObject
{
public:
    virtual IPAddress host() const = 0;
    // The port in network byte order.
    virtual UInt16 port() const = 0;
    // The size of the platform address structure.
    virtual int length() const = 0;
    virtual const struct sockaddr* addr() const = 0;
    virtual int af() const = 0;

protected:
    SocketAddressImpl();
    ~SocketAddressImpl() override;
};

} // namespace Net
} // namespace Kivo

#endif
