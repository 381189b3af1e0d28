/*
 * Builds IPv4 socket addresses from hosts, ports and service names. The constructors that take a
 * host funnel into init(), which parses a literal address or asks DNS, while resolveService()
 * turns a textual port into a number. The body keeps the port in network byte order, and init()
 * and port() convert on the way in and out. Copies share one reference-counted body.
 */
#include "kivo/net/socketaddress.h"

#include "kivo/bugcheck.h"
#include "kivo/exception.h"
#include "kivo/net/dns.h"
#include "kivo/net/ipv4socketaddressimpl.h"
#include "kivo/net/netexception.h"
#include "kivo/numberformatter.h"
#include "kivo/numberparser.h"

#include <arpa/inet.h>
#include <netdb.h>

namespace Kivo
{
namespace Net
{

SocketAddress::SocketAddress() : _pImpl(new IPv4SocketAddressImpl) {}

SocketAddress::SocketAddress(const SocketAddress& addr) : _pImpl(addr._pImpl)
{
    _pImpl->duplicate();
}

SocketAddress::SocketAddress(const IPAddress& host, UInt16 port) : _pImpl(nullptr)
{
    init(host, port);
}

SocketAddress::SocketAddress(const std::string& host, UInt16 port) : _pImpl(nullptr)
{
    init(host, port);
}

SocketAddress::SocketAddress(const std::string& host, const std::string& port) : _pImpl(nullptr)
{
    init(host, resolveService(port));
}

// Splits at the first colon, or after the closing bracket if the text starts with one:
// "localhost:http" gives host localhost and service http, and "[::1]:80" gives host ::1 without
// its brackets.
SocketAddress::SocketAddress(const std::string& hostAndPort) : _pImpl(nullptr)
{
    KIVO_ASSERT(!hostAndPort.empty());

    std::string host;
    std::string::const_iterator it = hostAndPort.begin();
    std::string::const_iterator end = hostAndPort.end();
    if (*it == '[')
    {
        ++it;
        while (it != end && *it != ']')
            host += *it++;
        if (it == end)
            throw InvalidArgumentException("Malformed IPv6 address");
        ++it;
    }
    else
    {
        while (it != end && *it != ':')
            host += *it++;
    }
    // The bracket branch can stop at something other than a colon, as in "[::1]x", so testing for
    // the end alone is not enough.
    if (it == end || *it != ':')
        throw InvalidArgumentException("Missing port number");
    ++it;
    std::string port(it, end);
    init(host, resolveService(port));
}

SocketAddress::SocketAddress(const struct sockaddr* addr, int length) : _pImpl(nullptr)
{
    // Checked before the cast, so a sockaddr_in6 or a truncated address is never read as a
    // sockaddr_in.
    if (length != sizeof(struct sockaddr_in))
        throw InvalidArgumentException("Invalid address length passed to SocketAddress()");
    _pImpl = new IPv4SocketAddressImpl(reinterpret_cast<const struct sockaddr_in*>(addr));
}

SocketAddress::~SocketAddress()
{
    if (_pImpl)
        _pImpl->release();
}

SocketAddress& SocketAddress::operator=(const SocketAddress& addr)
{
    if (&addr != this)
    {
        addr._pImpl->duplicate();
        _pImpl->release();
        _pImpl = addr._pImpl;
    }
    return *this;
}

void SocketAddress::swap(SocketAddress& addr)
{
    std::swap(_pImpl, addr._pImpl);
}

IPAddress SocketAddress::host() const
{
    return _pImpl->host();
}

UInt16 SocketAddress::port() const
{
    return ntohs(_pImpl->port());
}

int SocketAddress::length() const
{
    return _pImpl->length();
}

const struct sockaddr* SocketAddress::addr() const
{
    return _pImpl->addr();
}

int SocketAddress::af() const
{
    return _pImpl->af();
}

IPAddress::Family SocketAddress::family() const
{
    return host().family();
}

std::string SocketAddress::toString() const
{
    std::string result = host().toString();
    result += ':';
    NumberFormatter::append(result, unsigned(port()));
    return result;
}

bool SocketAddress::operator<(const SocketAddress& addr) const
{
    if (family() != addr.family())
        return family() < addr.family();
    IPAddress h1 = host();
    IPAddress h2 = addr.host();
    if (h1 != h2)
        return h1 < h2;
    return port() < addr.port();
}

void SocketAddress::init(const IPAddress& host, UInt16 port)
{
    if (host.family() != IPAddress::IPv4)
        throw NotImplementedException("unsupported IP address family");
    // Built before the old body is released, so a failure here leaves the address as it was.
    SocketAddressImpl* pImpl = new IPv4SocketAddressImpl(host.addr(), htons(port));
    if (_pImpl)
        _pImpl->release();
    _pImpl = pImpl;
}

// A literal address is tried first and needs no DNS query. For a name, the first address found is
// used, and the other init() throws if that one is not IPv4.
void SocketAddress::init(const std::string& host, UInt16 port)
{
    IPAddress ip;
    if (IPAddress::tryParse(host, ip))
    {
        init(ip, port);
        return;
    }
    HostEntry entry = DNS::hostByName(host);
    if (entry.addresses().empty())
        throw HostNotFoundException("No address found for host", host);
    init(entry.addresses().front(), port);
}

// Takes a port number or a service name. "443" is returned directly; "70000" parses but fails the
// range test, so it is looked up as a name and normally ends in ServiceNotFoundException.
UInt16 SocketAddress::resolveService(const std::string& service)
{
    unsigned port;
    if (NumberParser::tryParseUnsigned(service, port) && port <= 0xFFFF)
        return UInt16(port);
    // getservbyname keeps its answer in static storage; getservbyname_r is
    // the re-entrant form of the same look-up.
    struct servent entry;
    struct servent* pResult = nullptr;
    char buffer[1024];
    // A return of 0 can still mean no match, which only a null pResult shows. The null protocol
    // accepts an entry for any protocol, and s_port arrives in network byte order.
    if (::getservbyname_r(service.c_str(), nullptr, &entry, buffer, sizeof(buffer), &pResult) == 0 && pResult)
        return ntohs(UInt16(pResult->s_port));
    throw ServiceNotFoundException(service);
}

} // namespace Net
} // namespace Kivo
