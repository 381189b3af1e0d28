/*
 * Lists the machine's IPv4 interfaces and finds one by name, address or index. A NetworkInterface
 * is a handle on a reference-counted, immutable body, so copies share it and the string and
 * address getters return references into it. Apart from index 0, a lookup scans a fresh list(),
 * which starts with a fixed loopback entry and goes on with what getifaddrs reports. The first
 * match wins, and a search without one throws InterfaceNotFoundException.
 */
#include "kivo/net/networkinterface.h"

#include "kivo/mutex.h"
#include "kivo/net/netexception.h"
#include "kivo/refcountedobject.h"
#include "kivo/scopedlock.h"

#include <ifaddrs.h>
#include <memory>
#include <net/if.h>
#include <netinet/in.h>

namespace Kivo
{
namespace Net
{

// The shared, immutable body of a NetworkInterface.
class NetworkInterfaceImpl : public RefCountedObject
{
public:
    NetworkInterfaceImpl(const std::string& name, const std::string& displayName, const IPAddress& address,
                         const IPAddress& subnetMask, const IPAddress& broadcastAddress, int index)
        : _name(name), _displayName(displayName), _address(address), _subnetMask(subnetMask),
          _broadcastAddress(broadcastAddress), _index(index)
    {
    }

    const std::string _name;
    const std::string _displayName;
    const IPAddress _address;
    const IPAddress _subnetMask;
    const IPAddress _broadcastAddress;
    const int _index;

protected:
    // Protected, so outside code can neither delete a body directly nor create one on the stack;
    // handles give it up through release().
    ~NetworkInterfaceImpl() override = default;
};

namespace
{

// Serialises list(); it exists before main starts.
FastMutex listMutex;

struct IfAddrsDeleter
{
    void operator()(struct ifaddrs* p) const { ::freeifaddrs(p); }
};

// Reads the sockaddr as a sockaddr_in, so callers may pass only AF_INET data. A null pointer gives
// a default IPAddress, which covers an interface that reports no netmask.
IPAddress addressOf(const struct sockaddr* sa)
{
    if (!sa)
        return IPAddress();
    const struct sockaddr_in* sin = reinterpret_cast<const struct sockaddr_in*>(sa);
    return IPAddress(&sin->sin_addr, sizeof(sin->sin_addr));
}

// Returns the first entry in list() order that match accepts. The range-for keeps the temporary
// list alive for the whole loop, and the returned copy holds its own reference to the body, so it
// outlives the list.
template <class Match> NetworkInterface find(const Match& match, const std::string& notFound)
{
    for (const NetworkInterface& interfc : NetworkInterface::list())
    {
        if (match(interfc))
            return interfc;
    }
    throw InterfaceNotFoundException(notFound);
}

} // namespace

// An empty interface still gets a body, so the getters need no null test.
NetworkInterface::NetworkInterface()
    : _pImpl(
          new NetworkInterfaceImpl(std::string(), std::string(), IPAddress(), IPAddress(), IPAddress(), -1))
{
}

NetworkInterface::NetworkInterface(const NetworkInterface& interfc) : _pImpl(interfc._pImpl)
{
    _pImpl->duplicate();
}

NetworkInterface::NetworkInterface(const std::string& name, const std::string& displayName,
                                   const IPAddress& address, const IPAddress& subnetMask,
                                   const IPAddress& broadcastAddress, int index)
    : _pImpl(new NetworkInterfaceImpl(name, displayName, address, subnetMask, broadcastAddress, index))
{
}

NetworkInterface::NetworkInterface(const std::string& name, const std::string& displayName,
                                   const IPAddress& address, int index)
    : _pImpl(new NetworkInterfaceImpl(name, displayName, address, IPAddress(), IPAddress(), index))
{
}

NetworkInterface::NetworkInterface(const std::string& name, const IPAddress& address,
                                   const IPAddress& subnetMask, const IPAddress& broadcastAddress, int index)
    : _pImpl(new NetworkInterfaceImpl(name, name, address, subnetMask, broadcastAddress, index))
{
}

NetworkInterface::NetworkInterface(const std::string& name, const IPAddress& address, int index)
    : _pImpl(new NetworkInterfaceImpl(name, name, address, IPAddress(), IPAddress(), index))
{
}

NetworkInterface::~NetworkInterface()
{
    _pImpl->release();
}

// Copy and swap: the copy takes the new reference first and, on leaving scope, releases the body
// held before, so self-assignment needs no test.
NetworkInterface& NetworkInterface::operator=(const NetworkInterface& interfc)
{
    NetworkInterface copy(interfc);
    swap(copy);
    return *this;
}

void NetworkInterface::swap(NetworkInterface& other)
{
    std::swap(_pImpl, other._pImpl);
}

const std::string& NetworkInterface::name() const
{
    return _pImpl->_name;
}

const std::string& NetworkInterface::displayName() const
{
    return _pImpl->_displayName;
}

const IPAddress& NetworkInterface::address() const
{
    return _pImpl->_address;
}

const IPAddress& NetworkInterface::subnetMask() const
{
    return _pImpl->_subnetMask;
}

const IPAddress& NetworkInterface::broadcastAddress() const
{
    return _pImpl->_broadcastAddress;
}

int NetworkInterface::index() const
{
    return _pImpl->_index;
}

bool NetworkInterface::supportsIPv4() const
{
    return _pImpl->_address.family() == IPAddress::IPv4;
}

bool NetworkInterface::supportsIPv6() const
{
    return _pImpl->_address.family() == IPAddress::IPv6;
}

NetworkInterface::NetworkInterfaceList NetworkInterface::list()
{
    ScopedLock<FastMutex> lock(listMutex);
    NetworkInterfaceList result;
    result.push_back(NetworkInterface("Loopback", "Loopback Pseudo-Interface", IPAddress("127.0.0.1"),
                                      IPAddress("255.0.0.0"), IPAddress(), 1));

    struct ifaddrs* pList = nullptr;
    if (::getifaddrs(&pList) != 0)
        throw NetException("cannot get network adapter list");
    // Frees the list on every way out, including an exception while an entry is built.
    std::unique_ptr<struct ifaddrs, IfAddrsDeleter> holder(pList);
    for (struct ifaddrs* p = pList; p; p = p->ifa_next)
    {
        // An interface may have no address at all, and other families must not reach addressOf(),
        // which assumes sockaddr_in.
        if (!p->ifa_addr || p->ifa_addr->sa_family != AF_INET)
            continue;
        IPAddress address = addressOf(p->ifa_addr);
        if (address.isWildcard())
            continue;
        IPAddress subnetMask = addressOf(p->ifa_netmask);
        IPAddress broadcastAddress(address);
        broadcastAddress.mask(subnetMask, IPAddress::broadcast());
        // The platform has no description text for an adapter; its name
        // serves for both.
        result.push_back(NetworkInterface(p->ifa_name, p->ifa_name, address, subnetMask, broadcastAddress,
                                          int(::if_nametoindex(p->ifa_name))));
    }
    return result;
}

// An entry with the right name but the wrong family does not end the search, as one name can
// appear once per address. list() yields only IPv4 entries, so REQUIRE_IPV6 ends in the exception.
NetworkInterface NetworkInterface::forName(const std::string& name, FamilyRequirement requirement)
{
    return find(
        [&](const NetworkInterface& interfc)
        {
            if (interfc.name() != name)
                return false;
            switch (requirement)
            {
            case REQUIRE_IPV4:
                return interfc.supportsIPv4();
            case REQUIRE_IPV6:
                return interfc.supportsIPv6();
            default:
                return true;
            }
        },
        name);
}

// False does not ask for IPv4; it accepts either family.
NetworkInterface NetworkInterface::forName(const std::string& name, bool requireIPv6)
{
    return forName(name, requireIPv6 ? REQUIRE_IPV6 : ACCEPT_ANY);
}

NetworkInterface NetworkInterface::forAddress(const IPAddress& address)
{
    return find([&](const NetworkInterface& interfc) { return interfc.address() == address; },
                address.toString());
}

NetworkInterface NetworkInterface::forIndex(int index)
{
    // if_nametoindex returns 0 for failure, so 0 identifies no adapter and gives the empty
    // interface, whose own index is -1.
    if (index == 0)
        return NetworkInterface();
    return find([&](const NetworkInterface& interfc) { return interfc.index() == index; },
                "#" + std::to_string(index));
}

} // namespace Net
} // namespace Kivo
