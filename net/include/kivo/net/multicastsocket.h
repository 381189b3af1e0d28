#ifndef KIVO_NET_MULTICASTSOCKET_H
#define KIVO_NET_MULTICASTSOCKET_H

#include "kivo/net/datagramsocket.h"
#include "kivo/net/networkinterface.h"

namespace Kivo
{
namespace Net
{

// A UDP socket with the IPv4 multicast options and group membership.
class MulticastSocket : public DatagramSocket
{
public:
    MulticastSocket();
    explicit MulticastSocket(IPAddress::Family family);
    MulticastSocket(const SocketAddress& address, bool reuseAddress = false);
    // Shares the implementation of a socket that must be a datagram socket.
    MulticastSocket(const Socket& socket);
    MulticastSocket(const MulticastSocket& socket);
    ~MulticastSocket() override;

    MulticastSocket& operator=(const Socket& socket);
    MulticastSocket& operator=(const MulticastSocket& socket);

    // The interface outgoing multicast datagrams leave through.
    void setInterface(const NetworkInterface& interfc);
    // InterfaceNotFoundException when no interface has the address in use.
    NetworkInterface getInterface() const;
    // Whether this host receives its own multicast datagrams.
    void setLoopback(bool flag);
    bool getLoopback() const;
    // Only the low 8 bits are kept.
    void setTimeToLive(unsigned value);
    unsigned getTimeToLive() const;

    // The platform picks the interface.
    void joinGroup(const IPAddress& groupAddress);
    void joinGroup(const IPAddress& groupAddress, const NetworkInterface& interfc);
    void leaveGroup(const IPAddress& groupAddress);
    void leaveGroup(const IPAddress& groupAddress, const NetworkInterface& interfc);

private:
    // The option operations touch the socket only when it is bound to IPv4.
    bool isIPv4() const;
    void changeMembership(int option, const IPAddress& groupAddress, const NetworkInterface& interfc);
};

} // namespace Net
} // namespace Kivo

#endif
