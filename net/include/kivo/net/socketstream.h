#ifndef KIVO_NET_SOCKETSTREAM_H
#define KIVO_NET_SOCKETSTREAM_H

#include "kivo/net/socket.h"
#include "kivo/net/socketstreambuf.h"
#include "kivo/net/streamsocket.h"

#include <istream>
#include <ostream>

namespace Kivo
{
namespace Net
{

// The common base of the socket streams.
class SocketIOS : public virtual std::ios
{
public:
    explicit SocketIOS(const Socket& socket);
    // Flushes; a failed flush is lost.
    ~SocketIOS() override;

    SocketStreamBuf* rdbuf() { return &_buf; }
    // Flushes (failures pass on), then closes the connection for every
    // handle that shares it.
    void close();
    // A socket on the stream's connection with a reference of its own.
    StreamSocket socket() const;

protected:
    SocketStreamBuf _buf;
};

// Reads from a stream socket.
class SocketInputStream : public SocketIOS, public std::istream
{
public:
    explicit SocketInputStream(const Socket& socket);
    ~SocketInputStream() override;
};

// Writes to a stream socket.
class SocketOutputStream : public SocketIOS, public std::ostream
{
public:
    explicit SocketOutputStream(const Socket& socket);
    ~SocketOutputStream() override;
};

// Reads from and writes to a stream socket.
class SocketStream : public SocketIOS, public std::iostream
{
public:
    explicit SocketStream(const Socket& socket);
    ~SocketStream() override;
};

} // namespace Net
} // namespace Kivo

#endif
