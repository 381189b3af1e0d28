#ifndef KIVO_NET_IPADDRESS_H
#define KIVO_NET_IPADDRESS_H

#include "kivo/types.h"

#include <string>

namespace Kivo
{
namespace Net
{

class IPAddressImpl;

// An IPv4 host address. A cheap handle on a shared, immutable implementation:
// copies share it, and mask() copies it before changing it.
class IPAddress
{
public:
    enum Family
    {
        IPv4 = 0,
        IPv6 = 1 // named only; no constructor accepts it
    };

    // 0.0.0.0
    IPAddress();
    IPAddress(const IPAddress& addr);
    // Parses IPv4 text; InvalidAddressException with the text otherwise.
    explicit IPAddress(const std::string& addr);
    IPAddress(const std::string& addr, Family family);
    // Keeps a text literal with a family from matching the byte constructor.
    IPAddress(const char* addr, Family family);
    // Copies 4 bytes in network byte order; any other length is refused.
    IPAddress(const void* addr, int length);
    IPAddress(const void* addr, int length, UInt32 scope);
    // The wildcard address of the family.
    explicit IPAddress(Family family);
    ~IPAddress();

    IPAddress& operator=(const IPAddress& addr);
    void swap(IPAddress& addr);

    static IPAddress parse(const std::string& addr);
    // Stores the address in result and returns true when the text is an IPv4
    // address; otherwise leaves result alone and returns false.
    static bool tryParse(const std::string& addr, IPAddress& result);
    static IPAddress wildcard(Family family = IPv4);
    static IPAddress broadcast();

    std::string toString() const;
    int length() const;
    const void* addr() const;
    Family family() const;
    int af() const;
    UInt32 scope() const;
    bool isWildcard() const;
    bool isBroadcast() const;
    bool isLoopback() const;
    bool isMulticast() const;
    // Neither wildcard, broadcast nor multicast.
    bool isUnicast() const;
    bool isLinkLocal() const;
    bool isSiteLocal() const;
    bool isIPv4Mapped() const;
    bool isIPv4Compatible() const;
    bool isWellKnownMulticast() const;
    bool isNodeLocalMulticast() const;
    bool isLinkLocalMulticast() const;
    bool isSiteLocalMulticast() const;
    bool isOrgLocalMulticast() const;
    bool isGlobalMulticast() const;

    // Keeps the bits set in mask and clears the others.
    void mask(const IPAddress& mask);
    // Keeps the bits set in mask and takes the others from set.
    void mask(const IPAddress& mask, const IPAddress& set);

    // Equal length and equal bytes.
    bool operator==(const IPAddress& addr) const;
    bool operator!=(const IPAddress& addr) const;
    // Shorter addresses first, then the bytes in network order (numeric).
    bool operator<(const IPAddress& addr) const;
    bool operator<=(const IPAddress& addr) const;
    bool operator>(const IPAddress& addr) const;
    bool operator>=(const IPAddress& addr) const;

private:
    explicit IPAddress(IPAddressImpl* pImpl);
    int compare(const IPAddress& addr) const;

    IPAddressImpl* _pImpl;
};

inline void swap(IPAddress& a, IPAddress& b)
{
    a.swap(b);
}

} // namespace Net
} // namespace Kivo

#endif
