#ifndef KIVO_TESTSUPPORT_RAWEXCHANGE_H
#define KIVO_TESTSUPPORT_RAWEXCHANGE_H

#include "kivo/net/netexception.h"
#include "kivo/net/socketaddress.h"
#include "kivo/net/streamsocket.h"
#include "kivo/timespan.h"

#include <string>

namespace Kivo
{
namespace Test
{

// Sends bytes as they are on a new connection and returns everything the
// server sends until it ends the connection. The server may answer and
// close before it has read all of them, so a failing send only stops
// sending. A server that keeps the connection open past the time-out makes
// this throw TimeoutException.
inline std::string exchangeRaw(const Kivo::Net::SocketAddress& server, const std::string& bytes,
                               const Kivo::Timespan& timeout = Kivo::Timespan(10, 0))
{
    Kivo::Net::StreamSocket socket;
    socket.connect(server, timeout);
    socket.setReceiveTimeout(timeout);
    try
    {
        for (std::size_t sent = 0; sent < bytes.size();)
            sent += static_cast<std::size_t>(
                socket.sendBytes(bytes.data() + sent, static_cast<int>(bytes.size() - sent)));
    }
    catch (const Kivo::Net::NetException&)
    {
    }
    std::string received;
    char buffer[4096];
    try
    {
        while (const int n = socket.receiveBytes(buffer, sizeof(buffer)))
            received.append(buffer, static_cast<std::size_t>(n));
    }
    catch (const Kivo::Net::ConnectionResetException&)
    {
        // Closed with bytes of ours unread: what came before still counts.
    }
    return received;
}

} // namespace Test
} // namespace Kivo

#endif
