#ifndef KIVO_NET_DATAGRAMSOCKET_H
#define KIVO_NET_DATAGRAMSOCKET_H

#include "kivo/net/socket.h"

namespace Kivo
{
namespace Net
{

// A UDP socket; it can set options as soon as it exists.
class DatagramSocket : public Socket
{
public:
    DatagramSocket();
    explicit DatagramSocket(IPAddress::Family family);
    // Bound to the address.
    DatagramSocket(const SocketAddress& address, bool reuseAddress = false);
    // Shares the implementation of a socket that must be a datagram socket.
    DatagramSocket(const Socket& socket);
    DatagramSocket(const DatagramSocket& socket);
    // Takes over the caller's reference; the implementation must be a
    // DatagramSocketImpl.
    explicit DatagramSocket(SocketImpl* pImpl);
    ~DatagramSocket() override;

    DatagramSocket& operator=(const Socket& socket);
    DatagramSocket& operator=(const DatagramSocket& socket);

    void bind(const SocketAddress& address, bool reuseAddress = false);
    // Fixes the peer of sendBytes and receiveBytes.
    void connect(const SocketAddress& address);
    int sendBytes(const void* buffer, int length, int flags = 0);
    int receiveBytes(void* buffer, int length, int flags = 0);
    int sendTo(const void* buffer, int length, const SocketAddress& address, int flags = 0);
    int receiveFrom(void* buffer, int length, SocketAddress& address, int flags = 0);
};

} // namespace Net
} // namespace Kivo

#endif
