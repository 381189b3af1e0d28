#ifndef KIVO_NET_DNS_H
#define KIVO_NET_DNS_H

#include "kivo/net/hostentry.h"
#include "kivo/net/ipaddress.h"

#include <string>

namespace Kivo
{
namespace Net
{

// Name resolution through the platform resolver. Nothing is cached: every
// call asks again and blocks for as long as the resolver takes.
class DNS
{
public:
    DNS() = delete;

    static HostEntry hostByName(const std::string& hostname);
    // A reverse look-up (a name is required), then a forward look-up of the
    // name found; the addresses need not contain the one asked for.
    static HostEntry hostByAddress(const IPAddress& address);
    // hostByAddress for IPv4 text, hostByName otherwise.
    static HostEntry resolve(const std::string& address);
    // The first address of resolve(); NoAddressFoundException when it has none.
    static IPAddress resolveOne(const std::string& address);
    static HostEntry thisHost();
    static std::string hostName();

    // Throws the network exception for a resolver error code (a getaddrinfo
    // or getnameinfo result); arg names what was looked up.
    [[noreturn]] static void error(int code, const std::string& arg);
};

} // namespace Net
} // namespace Kivo

#endif
