#ifndef KIVO_NET_SOCKETADDRESS_H
#define KIVO_NET_SOCKETADDRESS_H

#include "kivo/net/ipaddress.h"
#include "kivo/types.h"

#include <string>

struct sockaddr;

namespace Kivo
{
namespace Net
{

class SocketAddressImpl;

// An IPv4 endpoint: a host address and a port. A cheap handle on a shared,
// immutable implementation. Its text form is host, ":", decimal port.
class SocketAddress
{
public:
    // 0.0.0.0, port 0
    SocketAddress();
    SocketAddress(const SocketAddress& addr);
    SocketAddress(const IPAddress& host, UInt16 port);
    // host is address text or a host name, which is resolved.
    SocketAddress(const std::string& host, UInt16 port);
    // port is a number or a service name; it is resolved before the host.
    SocketAddress(const std::string& host, const std::string& port);
    // "host:port" or "[host]:port"; the port may be a service name.
    explicit SocketAddress(const std::string& hostAndPort);
    // Copies a sockaddr_in; length must be its size.
    SocketAddress(const struct sockaddr* addr, int length);
    ~SocketAddress();

    SocketAddress& operator=(const SocketAddress& addr);
    void swap(SocketAddress& addr);

    // A new IPAddress on every call.
    IPAddress host() const;
    // The port in host byte order.
    UInt16 port() const;
    int length() const;
    const struct sockaddr* addr() const;
    int af() const;
    IPAddress::Family family() const;
    std::string toString() const;

    // By family, then host, then port.
    bool operator<(const SocketAddress& addr) const;

private:
    void init(const IPAddress& host, UInt16 port);
    void init(const std::string& host, UInt16 port);
    UInt16 resolveService(const std::string& service);

    SocketAddressImpl* _pImpl;
};

inline void swap(SocketAddress& a, SocketAddress& b)
{
    a.swap(b);
}

} // namespace Net
} // namespace Kivo

#endif
