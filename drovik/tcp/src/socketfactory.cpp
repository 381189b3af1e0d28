/*
 * Turns the host and port of a URI into a TCP stream socket for the caller.
 */
#include "kivo/drovik/tcp/socketfactory.h"

#include "kivo/net/socketaddress.h"

namespace Kivo
{
namespace Drovik
{
namespace TCP
{

SocketFactory::SocketFactory() = default;

SocketFactory::~SocketFactory() = default;

Kivo::Net::StreamSocket SocketFactory::createSocket(const Kivo::URI& uri)
{
    Kivo::Net::SocketAddress address(uri.getHost(), static_cast<UInt16>(uri.getPort()));
    Kivo::Net::StreamSocket socket(address);
    // Otherwise Nagle's algorithm could hold a small write back until earlier data is
    // acknowledged.
    socket.setNoDelay(true);
    return socket;
}

} // namespace TCP
} // namespace Drovik
} // namespace Kivo
