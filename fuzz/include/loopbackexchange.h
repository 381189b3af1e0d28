#ifndef KIVO_FUZZ_LOOPBACKEXCHANGE_H
#define KIVO_FUZZ_LOOPBACKEXCHANGE_H

#include "kivo/net/socketaddress.h"
#include "kivo/net/streamsocket.h"
#include "kivo/timespan.h"

#include <string>

namespace Kivo
{
namespace Fuzz
{

// Plays a peer of a server under test on the loopback interface: connects,
// sends the bytes, ends its sending direction and reads what the server
// answers until it closes or stays silent for a moment. Returns how many
// bytes came back.
inline std::size_t exchange(const Kivo::Net::SocketAddress& server, const std::string& bytes)
{
    std::size_t received = 0;
    try
    {
        Kivo::Net::StreamSocket socket(server);
        socket.setReceiveTimeout(Kivo::Timespan(0, 500000));
        for (std::size_t sent = 0; sent < bytes.size();)
        {
            const int n = socket.sendBytes(bytes.data() + sent, static_cast<int>(bytes.size() - sent));
            if (n <= 0)
                break;
            sent += std::size_t(n);
        }
        socket.shutdownSend();
        char buffer[4096];
        for (int n; (n = socket.receiveBytes(buffer, sizeof(buffer))) > 0;)
            received += std::size_t(n);
    }
    catch (const Kivo::Exception&)
    {
        // The server may close or reset while we still send: that is an answer too.
    }
    return received;
}

} // namespace Fuzz
} // namespace Kivo

#endif
