#ifndef KIVO_NET_TESTS_LOOPBACKCONNECTION_H
#define KIVO_NET_TESTS_LOOPBACKCONNECTION_H

#include "kivo/net/serversocket.h"
#include "kivo/net/streamsocket.h"

namespace Kivo
{
namespace Test
{

// A listener on an ephemeral loopback port, a client of the given socket
// class connected to it, and the server's end of that connection. Receives
// on both ends give up after 10 seconds, so no test waits for ever.
template <class Client = Net::StreamSocket> struct LoopbackConnection
{
    Net::ServerSocket server{Net::SocketAddress("127.0.0.1", 0)};
    Client client{server.address()};
    Net::StreamSocket accepted{server.acceptConnection()};

    LoopbackConnection()
    {
        client.setReceiveTimeout(Timespan(10, 0));
        accepted.setReceiveTimeout(Timespan(10, 0));
    }
};

} // namespace Test
} // namespace Kivo

#endif
