#ifndef KIVO_NET_IPV4ADDRESSIMPL_H
#define KIVO_NET_IPV4ADDRESSIMPL_H

#include "kivo/net/ipaddressimpl.h"

#include <netinet/in.h>

namespace Kivo
{
namespace Net
{

// An IPv4 host address, stored in network byte order.
class IPv4AddressImpl : public IPAddressImpl
{
public:
    // 0.0.0.0
    IPv4AddressImpl();
    // Copies 4 bytes in network byte order.
    explicit IPv4AddressImpl(const void* addr);

    // A new object with one reference, or null when the text is not an IPv4
    // address in the classic dotted notation (1 to 4 parts, each decimal,
    // octal or hexadecimal).
    static IPv4AddressImpl* parse(const std::string& addr);

    std::string toString() const override;
    int length() const override;
    const void* addr() const override;
    IPAddress::Family family() const override;
    int af() const override;
    UInt32 scope() const override;
    bool isWildcard() const override;
    bool isBroadcast() const override;
    bool isLoopback() const override;
    bool isMulticast() const override;
    bool isLinkLocal() const override;
    bool isSiteLocal() const override;
    bool isIPv4Mapped() const override;
    bool isIPv4Compatible() const override;
    bool isWellKnownMulticast() const override;
    bool isNodeLocalMulticast() const override;
    bool isLinkLocalMulticast() const override;
    bool isSiteLocalMulticast() const override;
    bool isOrgLocalMulticast() const override;
    bool isGlobalMulticast() const override;
    void mask(const IPAddressImpl* pMask, const IPAddressImpl* pSet) override;
    IPAddressImpl* clone() const override;

private:
    // The address in host byte order, for range tests.
    UInt32 hostOrder() const;

    struct in_addr _addr;
};

} // namespace Net
} // namespace Kivo

#endif
