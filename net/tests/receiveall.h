#ifndef KIVO_NET_TESTS_RECEIVEALL_H
#define KIVO_NET_TESTS_RECEIVEALL_H

#include "kivo/net/netexception.h"
#include "kivo/net/streamsocket.h"

#include <string>
#include <vector>

namespace Kivo
{
namespace Test
{

// Everything the peer sends until it ends the connection, by closing it or
// by a reset; a receive timeout throws, as the socket's does.
inline std::string receiveAll(Net::StreamSocket& socket)
{
    std::string received;
    std::vector<char> buffer(65536);
    try
    {
        int n;
        while ((n = socket.receiveBytes(buffer.data(), int(buffer.size()))) > 0)
            received.append(buffer.data(), std::size_t(n));
    }
    catch (const Net::ConnectionResetException&)
    {
    }
    return received;
}

} // namespace Test
} // namespace Kivo

#endif
