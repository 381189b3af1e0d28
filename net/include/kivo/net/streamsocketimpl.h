#ifndef KIVO_NET_STREAMSOCKETIMPL_H
#define KIVO_NET_STREAMSOCKETIMPL_H

#include "kivo/net/ipaddress.h"
#include "kivo/net/socketimpl.h"

namespace Kivo
{
namespace Net
{

// The implementation of a TCP connection.
class StreamSocketImpl : public SocketImpl
{
public:
    // No descriptor until the first connect or bind.
    StreamSocketImpl();
    // A descriptor for the family at once; only IPv4 is accepted.
    explicit StreamSocketImpl(IPAddress::Family family);
    // Takes over a connected descriptor.
    explicit StreamSocketImpl(kivo_socket_t sockfd);

    // A blocking socket sends the whole buffer, in as many pieces as the
    // platform takes; a non-blocking one returns what the first send took.
    int sendBytes(const void* buffer, int length, int flags = 0) override;

protected:
    ~StreamSocketImpl() override;
};

} // namespace Net
} // namespace Kivo

#endif
