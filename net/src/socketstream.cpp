/*
 * Offers a socket as standard C++ input, output and two-way streams, which share one socket buffer
 * held by SocketIOS. Both closing and destroying a stream flush that buffer first.
 */
#include "kivo/net/socketstream.h"

#include "kivo/net/streamsocketimpl.h"

namespace Kivo
{
namespace Net
{

SocketIOS::SocketIOS(const Socket& socket) : _buf(socket)
{
    init(&_buf);
}

SocketIOS::~SocketIOS()
{
    try
    {
        _buf.sync();
    }
    catch (...)
    {
        // A destructor must not throw; the caller wanting to know closes first.
    }
}

void SocketIOS::close()
{
    // If the flush throws, the close below is not reached and the socket stays open.
    _buf.sync();
    _buf.socketImpl()->close();
}

StreamSocket SocketIOS::socket() const
{
    StreamSocketImpl* pImpl = _buf.socketImpl();
    // The StreamSocket returned takes over one reference, so the buffer must keep its own.
    pImpl->duplicate();
    return StreamSocket(pImpl);
}

SocketInputStream::SocketInputStream(const Socket& socket) : SocketIOS(socket), std::istream(&_buf) {}

SocketInputStream::~SocketInputStream() {}

SocketOutputStream::SocketOutputStream(const Socket& socket) : SocketIOS(socket), std::ostream(&_buf) {}

SocketOutputStream::~SocketOutputStream() {}

SocketStream::SocketStream(const Socket& socket) : SocketIOS(socket), std::iostream(&_buf) {}

SocketStream::~SocketStream() {}

} // namespace Net
} // namespace Kivo
