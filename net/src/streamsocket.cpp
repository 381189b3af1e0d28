/*
 * Passes connecting, transfer and shutdown straight on to a StreamSocketImpl. Constructors and the
 * assignment that take a general socket or implementation check its kind, since the forwarding
 * methods count on a stream implementation.
 */
#include "kivo/net/streamsocket.h"

#include "kivo/net/streamsocketimpl.h"

namespace Kivo
{
namespace Net
{

StreamSocket::StreamSocket() : Socket(new StreamSocketImpl) {}

StreamSocket::StreamSocket(const SocketAddress& address) : Socket(new StreamSocketImpl(address.family()))
{
    // When this throws, the Socket base is already built, so its destructor still runs and cleans
    // up; ~StreamSocket does not.
    connect(address);
}

StreamSocket::StreamSocket(IPAddress::Family family) : Socket(new StreamSocketImpl(family)) {}

StreamSocket::StreamSocket(const Socket& socket) : Socket(socket)
{
    requireImpl<StreamSocketImpl>(*this);
}

StreamSocket::StreamSocket(const StreamSocket& socket) : Socket(socket) {}

StreamSocket::StreamSocket(SocketImpl* pImpl) : Socket(pImpl)
{
    requireImpl<StreamSocketImpl>(*this);
}

StreamSocket::~StreamSocket() {}

StreamSocket& StreamSocket::operator=(const Socket& socket)
{
    // Checked before the assignment, so that a refused socket leaves this one as it was. The
    // constructors can check afterwards, because a throw there discards the whole object.
    requireImpl<StreamSocketImpl>(socket);
    Socket::operator=(socket);
    return *this;
}

StreamSocket& StreamSocket::operator=(const StreamSocket& socket)
{
    // Needs no check: the source is a StreamSocket, whose kind was settled when it was made.
    Socket::operator=(socket);
    return *this;
}

void StreamSocket::connect(const SocketAddress& address)
{
    impl()->connect(address);
}

void StreamSocket::connect(const SocketAddress& address, const Timespan& timeout)
{
    impl()->connect(address, timeout);
}

void StreamSocket::connectNB(const SocketAddress& address)
{
    impl()->connectNB(address);
}

int StreamSocket::sendBytes(const void* buffer, int length, int flags)
{
    return impl()->sendBytes(buffer, length, flags);
}

int StreamSocket::receiveBytes(void* buffer, int length, int flags)
{
    return impl()->receiveBytes(buffer, length, flags);
}

void StreamSocket::sendUrgent(unsigned char data)
{
    impl()->sendUrgent(data);
}

void StreamSocket::shutdownReceive()
{
    impl()->shutdownReceive();
}

void StreamSocket::shutdownSend()
{
    impl()->shutdownSend();
}

void StreamSocket::shutdown()
{
    impl()->shutdown();
}

} // namespace Net
} // namespace Kivo
