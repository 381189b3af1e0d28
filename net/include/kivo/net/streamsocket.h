#ifndef KIVO_NET_STREAMSOCKET_H
#define KIVO_NET_STREAMSOCKET_H

#include "kivo/net/socket.h"

namespace Kivo
{
namespace Net
{

// A TCP connection.
class StreamSocket : public Socket
{
public:
    // No descriptor until connect.
    StreamSocket();
    // Connects at once.
    explicit StreamSocket(const SocketAddress& address);
    explicit StreamSocket(IPAddress::Family family);
    // Shares the implementation of a socket that must be a stream socket.
    StreamSocket(const Socket& socket);
    StreamSocket(const StreamSocket& socket);
    // Takes over the caller's reference; the implementation must be a
    // StreamSocketImpl.
    explicit StreamSocket(SocketImpl* pImpl);
    ~StreamSocket() override;

    StreamSocket& operator=(const Socket& socket);
    StreamSocket& operator=(const StreamSocket& socket);

    void connect(const SocketAddress& address);
    void connect(const SocketAddress& address, const Timespan& timeout);
    void connectNB(const SocketAddress& address);
    // A blocking socket sends the whole buffer.
    int sendBytes(const void* buffer, int length, int flags = 0);
    // 0 when the peer has closed.
    int receiveBytes(void* buffer, int length, int flags = 0);
    void sendUrgent(unsigned char data);
    void shutdownReceive();
    void shutdownSend();
    void shutdown();
};

} // namespace Net
} // namespace Kivo

#endif
