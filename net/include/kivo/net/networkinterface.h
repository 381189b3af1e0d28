#ifndef KIVO_NET_NETWORKINTERFACE_H
#define KIVO_NET_NETWORKINTERFACE_H

#include "kivo/net/ipaddress.h"

#include <string>
#include <vector>

namespace Kivo
{
namespace Net
{

class NetworkInterfaceImpl;

// One IPv4 address of one network adapter of the host: the adapter's name and
// description, the address with its subnet mask and directed broadcast
// address, and the adapter's index. A cheap handle on an immutable value.
class NetworkInterface
{
public:
    typedef std::vector<NetworkInterface> NetworkInterfaceList;

    enum FamilyRequirement
    {
        REQUIRE_IPV4 = 0,
        REQUIRE_IPV6 = 1,
        ACCEPT_ANY = 2
    };

    // Empty names, the addresses 0.0.0.0, index -1.
    NetworkInterface();
    NetworkInterface(const NetworkInterface& interfc);
    NetworkInterface(const std::string& name, const std::string& displayName, const IPAddress& address,
                     const IPAddress& subnetMask, const IPAddress& broadcastAddress, int index = -1);
    NetworkInterface(const std::string& name, const std::string& displayName, const IPAddress& address,
                     int index = -1);
    NetworkInterface(const std::string& name, const IPAddress& address, const IPAddress& subnetMask,
                     const IPAddress& broadcastAddress, int index = -1);
    NetworkInterface(const std::string& name, const IPAddress& address, int index = -1);
    ~NetworkInterface();

    NetworkInterface& operator=(const NetworkInterface& interfc);
    void swap(NetworkInterface& other);

    const std::string& name() const;
    const std::string& displayName() const;
    const IPAddress& address() const;
    const IPAddress& subnetMask() const;
    const IPAddress& broadcastAddress() const;
    int index() const;
    bool supportsIPv4() const;
    bool supportsIPv6() const;

    // The loopback pseudo-interface ("Loopback", 127.0.0.1, index 1) first,
    // then one entry for each configured IPv4 address of each adapter, read
    // afresh on every call.
    static NetworkInterfaceList list();
    // The first interface of that exact name meeting the requirement;
    // InterfaceNotFoundException with the name otherwise.
    static NetworkInterface forName(const std::string& name, FamilyRequirement requirement);
    static NetworkInterface forName(const std::string& name, bool requireIPv6 = false);
    static NetworkInterface forAddress(const IPAddress& address);
    // Index 0 is the empty interface, answered without listing.
    static NetworkInterface forIndex(int index);

private:
    NetworkInterfaceImpl* _pImpl;
};

} // namespace Net
} // namespace Kivo

#endif
