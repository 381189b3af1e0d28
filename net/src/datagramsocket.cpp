/*
 * Gives callers a handle on a datagram socket whose work is done by a DatagramSocketImpl.
 * Constructors either make a new implementation or take an existing one, which is then checked for
 * its type; binding, connecting and the transfers go straight to impl(), and the transfers'
 * results come back unchanged.
 */
#include "kivo/net/datagramsocket.h"

#include "kivo/net/datagramsocketimpl.h"

namespace Kivo
{
namespace Net
{

DatagramSocket::DatagramSocket() : Socket(new DatagramSocketImpl) {}

DatagramSocket::DatagramSocket(IPAddress::Family family) : Socket(new DatagramSocketImpl(family)) {}

// The address picks the family, so one that is not IPv4 throws in the implementation's
// constructor, before bind is tried.
DatagramSocket::DatagramSocket(const SocketAddress& address, bool reuseAddress)
    : Socket(new DatagramSocketImpl(address.family()))
{
    bind(address, reuseAddress);
}

DatagramSocket::DatagramSocket(const Socket& socket) : Socket(socket)
{
    // Runs after the base has taken the implementation; if it throws, the base destructor still
    // runs.
    requireImpl<DatagramSocketImpl>(*this);
}

DatagramSocket::DatagramSocket(const DatagramSocket& socket) : Socket(socket) {}

DatagramSocket::DatagramSocket(SocketImpl* pImpl) : Socket(pImpl)
{
    requireImpl<DatagramSocketImpl>(*this);
}

DatagramSocket::~DatagramSocket() {}

DatagramSocket& DatagramSocket::operator=(const Socket& socket)
{
    // Checked first, so a failed check leaves this socket on its old implementation.
    requireImpl<DatagramSocketImpl>(socket);
    Socket::operator=(socket);
    return *this;
}

DatagramSocket& DatagramSocket::operator=(const DatagramSocket& socket)
{
    Socket::operator=(socket);
    return *this;
}

void DatagramSocket::bind(const SocketAddress& address, bool reuseAddress)
{
    impl()->bind(address, reuseAddress);
}

void DatagramSocket::connect(const SocketAddress& address)
{
    impl()->connect(address);
}

int DatagramSocket::sendBytes(const void* buffer, int length, int flags)
{
    return impl()->sendBytes(buffer, length, flags);
}

int DatagramSocket::receiveBytes(void* buffer, int length, int flags)
{
    return impl()->receiveBytes(buffer, length, flags);
}

int DatagramSocket::sendTo(const void* buffer, int length, const SocketAddress& address, int flags)
{
    return impl()->sendTo(buffer, length, address, flags);
}

int DatagramSocket::receiveFrom(void* buffer, int length, SocketAddress& address, int flags)
{
    return impl()->receiveFrom(buffer, length, address, flags);
}

} // namespace Net
} // namespace Kivo
