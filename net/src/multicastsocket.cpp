/*
 * Applies IPv4 multicast settings and group changes to a datagram socket as IPPROTO_IP options.
 * The loopback and time-to-live accessors first test the family of the socket's own address; on
 * another family the setters do nothing and the getters return false or zero. Joining and leaving
 * share one path: the short forms supply a default-constructed NetworkInterface, the long forms
 * choose the option, and changeMembership builds the request.
 */
#include "kivo/net/multicastsocket.h"

#include "kivo/net/datagramsocketimpl.h"

#include <cstring>
#include <netinet/in.h>

namespace Kivo
{
namespace Net
{

MulticastSocket::MulticastSocket() {}

MulticastSocket::MulticastSocket(IPAddress::Family family) : DatagramSocket(family) {}

MulticastSocket::MulticastSocket(const SocketAddress& address, bool reuseAddress)
    : DatagramSocket(address, reuseAddress)
{
}

MulticastSocket::MulticastSocket(const Socket& socket) : DatagramSocket(socket) {}

MulticastSocket::MulticastSocket(const MulticastSocket& socket) : DatagramSocket(socket) {}

MulticastSocket::~MulticastSocket() {}

MulticastSocket& MulticastSocket::operator=(const Socket& socket)
{
    DatagramSocket::operator=(socket);
    return *this;
}

MulticastSocket& MulticastSocket::operator=(const MulticastSocket& socket)
{
    DatagramSocket::operator=(socket);
    return *this;
}

bool MulticastSocket::isIPv4() const
{
    return address().af() == AF_INET;
}

void MulticastSocket::setInterface(const NetworkInterface& interfc)
{
    // An interface that reports IPv6 support is passed over without an error, so the option keeps
    // its earlier value.
    if (!interfc.supportsIPv6())
        impl()->setOption(IPPROTO_IP, IP_MULTICAST_IF, interfc.address());
}

NetworkInterface MulticastSocket::getInterface() const
{
    IPAddress address;
    impl()->getOption(IPPROTO_IP, IP_MULTICAST_IF, address);
    return NetworkInterface::forAddress(address);
}

void MulticastSocket::setLoopback(bool flag)
{
    if (isIPv4())
        impl()->setOption(IPPROTO_IP, IP_MULTICAST_LOOP, static_cast<unsigned char>(flag ? 1 : 0));
}

bool MulticastSocket::getLoopback() const
{
    // This zero is the answer when the option is not read, so a socket that is not IPv4 reports
    // loopback as off.
    unsigned char flag = 0;
    if (isIPv4())
        impl()->getOption(IPPROTO_IP, IP_MULTICAST_LOOP, flag);
    return flag != 0;
}

void MulticastSocket::setTimeToLive(unsigned value)
{
    // The option is set as one octet, so just the low eight bits count: 255 stays 255, while 256
    // is sent as 0.
    if (isIPv4())
        impl()->setOption(IPPROTO_IP, IP_MULTICAST_TTL, static_cast<unsigned char>(value & 0xFF));
}

unsigned MulticastSocket::getTimeToLive() const
{
    unsigned char ttl = 0;
    if (isIPv4())
        impl()->getOption(IPPROTO_IP, IP_MULTICAST_TTL, ttl);
    return ttl;
}

void MulticastSocket::joinGroup(const IPAddress& groupAddress)
{
    joinGroup(groupAddress, NetworkInterface());
}

void MulticastSocket::joinGroup(const IPAddress& groupAddress, const NetworkInterface& interfc)
{
    changeMembership(IP_ADD_MEMBERSHIP, groupAddress, interfc);
}

void MulticastSocket::leaveGroup(const IPAddress& groupAddress)
{
    leaveGroup(groupAddress, NetworkInterface());
}

void MulticastSocket::leaveGroup(const IPAddress& groupAddress, const NetworkInterface& interfc)
{
    changeMembership(IP_DROP_MEMBERSHIP, groupAddress, interfc);
}

void MulticastSocket::changeMembership(int option, const IPAddress& groupAddress,
                                       const NetworkInterface& interfc)
{
    // A group of another family is ignored silently. The test also keeps the first copy below
    // within the four octets of imr_multiaddr.
    if (groupAddress.af() != AF_INET)
        return;
    struct ip_mreq mr;
    std::memcpy(&mr.imr_multiaddr, groupAddress.addr(), groupAddress.length());
    std::memcpy(&mr.imr_interface, interfc.address().addr(), interfc.address().length());
    // Both options take the same ip_mreq, so the option number alone tells a join from a leave.
    impl()->setRawOption(IPPROTO_IP, option, &mr, sizeof(mr));
}

} // namespace Net
} // namespace Kivo
