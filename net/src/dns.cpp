/*
 * Resolves names and addresses into HostEntry objects through the system resolver. Look-ups end in
 * lookUp; an address is first turned into a name, and resolve picks between the two routes by
 * whether its text parses as an address. Resolver failures go to DNS::error, which turns the code
 * into an exception and never returns.
 */
#include "kivo/net/dns.h"

#include "kivo/net/netexception.h"
#include "kivo/net/networkinitializer.h"
#include "kivo/net/socketaddress.h"
#include "kivo/numberformatter.h"

#include <memory>
#include <netdb.h>
#include <unistd.h>

namespace Kivo
{
namespace Net
{

namespace
{

struct AddrInfoDeleter
{
    void operator()(struct addrinfo* ai) const { ::freeaddrinfo(ai); }
};

typedef std::unique_ptr<struct addrinfo, AddrInfoDeleter> AddrInfoList;

// Forward look-up with the canonical name, limited to the address families
// configured on this host; errors are reported with arg.
HostEntry lookUp(const std::string& hostname, const std::string& arg)
{
    struct addrinfo hints = {};
    hints.ai_flags = AI_CANONNAME | AI_ADDRCONFIG;
    struct addrinfo* pResult = nullptr;
    int rc = ::getaddrinfo(hostname.c_str(), nullptr, &hints, &pResult);
    if (rc != 0)
        DNS::error(rc, arg);
    // Reached only on success, since DNS::error throws; the list is freed once the HostEntry has
    // been built from it.
    AddrInfoList list(pResult);
    return HostEntry(list.get());
}

} // namespace

HostEntry DNS::hostByName(const std::string& hostname)
{
    NetworkInitializer networkInitializer;
    return lookUp(hostname, hostname);
}

HostEntry DNS::hostByAddress(const IPAddress& address)
{
    NetworkInitializer networkInitializer;
    SocketAddress sa(address, 0);
    char name[1024];
    // NI_NAMEREQD makes an address without a name an error; otherwise its numeric text would come
    // back as if it were a name.
    int rc = ::getnameinfo(sa.addr(), socklen_t(sa.length()), name, sizeof(name), nullptr, 0, NI_NAMEREQD);
    if (rc != 0)
        error(rc, address.toString());
    // Errors of this second look-up report the address the caller gave, not the name found for it.
    return lookUp(name, address.toString());
}

HostEntry DNS::resolve(const std::string& address)
{
    NetworkInitializer networkInitializer;
    IPAddress ip;
    if (IPAddress::tryParse(address, ip))
        return hostByAddress(ip);
    return hostByName(address);
}

IPAddress DNS::resolveOne(const std::string& address)
{
    NetworkInitializer networkInitializer;
    HostEntry entry = resolve(address);
    if (entry.addresses().empty())
        throw NoAddressFoundException(address);
    return entry.addresses().front();
}

HostEntry DNS::thisHost()
{
    return hostByName(hostName());
}

std::string DNS::hostName()
{
    NetworkInitializer networkInitializer;
    char buffer[256];
    if (::gethostname(buffer, sizeof(buffer)) != 0)
        throw NetException("Cannot get host name");
    buffer[sizeof(buffer) - 1] = 0; // a truncated name need not be terminated
    return buffer;
}

void DNS::error(int code, const std::string& arg)
{
    switch (code)
    {
    case EAI_NONAME:
#ifdef EAI_NODATA
    case EAI_NODATA:
#endif
#ifdef EAI_ADDRFAMILY
    case EAI_ADDRFAMILY:
#endif
        throw HostNotFoundException(arg);
    case EAI_AGAIN:
        throw DNSException("Temporary DNS error while resolving", arg);
    case EAI_FAIL:
        throw DNSException("Non recoverable DNS error while resolving", arg);
    default:
        // Other codes are reported by their number, without arg.
        throw DNSException("EAI", NumberFormatter::format(code));
    }
}

} // namespace Net
} // namespace Kivo
