#ifndef KIVO_NET_SOCKETSTREAMBUF_H
#define KIVO_NET_SOCKETSTREAMBUF_H

#include "kivo/bufferedbidirectionalstreambuf.h"
#include "kivo/net/socket.h"

namespace Kivo
{
namespace Net
{

class StreamSocketImpl;

// A buffered stream buffer over a stream socket, 1024 bytes each way. It
// holds its own reference on the socket's implementation.
class SocketStreamBuf : public BufferedBidirectionalStreamBuf
{
public:
    // The socket must be a stream socket: InvalidArgumentException "Invalid
    // or null SocketImpl passed to SocketStreamBuf" otherwise.
    explicit SocketStreamBuf(const Socket& socket);
    ~SocketStreamBuf() override;

    StreamSocketImpl* socketImpl() const { return _pImpl; }

private:
    int readFromDevice(char* buffer, std::streamsize length) override;
    int writeToDevice(const char* buffer, std::streamsize length) override;

    StreamSocketImpl* _pImpl;
};

} // namespace Net
} // namespace Kivo

#endif
