#include "kivo/net/ipv4addressimpl.h"

#include "kivo/bugcheck.h"
#include "kivo/numberformatter.h"

#include <arpa/inet.h>
#include <cstring>
#include <sys/socket.h>

namespace Kivo
{
namespace Net
{

IPv4AddressImpl::IPv4AddressImpl()
{
    std::memset(&_addr, 0, sizeof(_addr));
}

// Expects at least four readable bytes in network order; the length cannot be checked here.
IPv4AddressImpl::IPv4AddressImpl(const void* addr)
{
    std::memcpy(&_addr, addr, sizeof(_addr));
}

IPv4AddressImpl* IPv4AddressImpl::parse(const std::string& addr)
{
    if (addr.empty())
        return nullptr;
    struct in_addr ia;
    // inet_addr also accepts text with fewer than four parts, so "127.1" is read as 127.0.0.1.
    ia.s_addr = ::inet_addr(addr.c_str());
    // inet_addr reports failure with the all-ones value, which is also the
    // value of the broadcast address; only its canonical text is taken as it.
    if (ia.s_addr == INADDR_NONE && addr != "255.255.255.255")
        return nullptr;
    return new IPv4AddressImpl(&ia);
}

std::string IPv4AddressImpl::toString() const
{
    // In network order the first byte in memory is the first number of the text, whatever the
    // host's byte order.
    const UInt8* bytes = reinterpret_cast<const UInt8*>(&_addr);
    std::string result;
    result.reserve(16);
    for (int i = 0; i < 4; ++i)
    {
        if (i > 0)
            result += '.';
        // The cast makes the byte print as a number and not as a character.
        NumberFormatter::append(result, int(bytes[i]));
    }
    return result;
}

int IPv4AddressImpl::length() const
{
    return sizeof(_addr);
}

const void* IPv4AddressImpl::addr() const
{
    return &_addr;
}

IPAddress::Family IPv4AddressImpl::family() const
{
    return IPAddress::IPv4;
}

int IPv4AddressImpl::af() const
{
    return AF_INET;
}

UInt32 IPv4AddressImpl::scope() const
{
    return 0;
}

UInt32 IPv4AddressImpl::hostOrder() const
{
    return ntohl(_addr.s_addr);
}

bool IPv4AddressImpl::isWildcard() const
{
    // INADDR_ANY is all zeros, the same in either byte order, so the stored value can be compared
    // directly. The same holds for the all-ones value in isBroadcast.
    return _addr.s_addr == INADDR_ANY;
}

bool IPv4AddressImpl::isBroadcast() const
{
    return _addr.s_addr == INADDR_NONE;
}

bool IPv4AddressImpl::isLoopback() const
{
    // The mask keeps the leading 8 bits: 0x7F000001 becomes 0x7F000000 and matches. The other
    // prefix tests work the same way with their own lengths.
    return (hostOrder() & 0xFF000000) == 0x7F000000; // 127.0.0.0/8
}

bool IPv4AddressImpl::isMulticast() const
{
    return (hostOrder() & 0xF0000000) == 0xE0000000; // 224.0.0.0/4
}

bool IPv4AddressImpl::isLinkLocal() const
{
    return (hostOrder() & 0xFFFF0000) == 0xA9FE0000; // 169.254.0.0/16
}

bool IPv4AddressImpl::isSiteLocal() const
{
    UInt32 v = hostOrder();
    return (v & 0xFF000000) == 0x0A000000           // 10.0.0.0/8
           || (v & 0xFFFF0000) == 0xC0A80000        // 192.168.0.0/16
           || (v >= 0xAC100000 && v <= 0xAC1FFFFF); // 172.16.0.0 - 172.31.255.255
}

bool IPv4AddressImpl::isIPv4Mapped() const
{
    return true;
}

bool IPv4AddressImpl::isIPv4Compatible() const
{
    return true;
}

bool IPv4AddressImpl::isWellKnownMulticast() const
{
    return (hostOrder() & 0xFFFFFF00) == 0xE0000000; // 224.0.0.0/24
}

bool IPv4AddressImpl::isNodeLocalMulticast() const
{
    return false;
}

bool IPv4AddressImpl::isLinkLocalMulticast() const
{
    return (hostOrder() & 0xFF000000) == 0xE0000000; // 224.0.0.0/8
}

bool IPv4AddressImpl::isSiteLocalMulticast() const
{
    return (hostOrder() & 0xFFFF0000) == 0xEFFF0000; // 239.255.0.0/16
}

bool IPv4AddressImpl::isOrgLocalMulticast() const
{
    return (hostOrder() & 0xFFFF0000) == 0xEFC00000; // 239.192.0.0/16
}

bool IPv4AddressImpl::isGlobalMulticast() const
{
    UInt32 v = hostOrder();
    return v >= 0xE0000100 && v <= 0xEE000000; // 224.0.1.0 - 238.0.0.0
}

void IPv4AddressImpl::mask(const IPAddressImpl* pMask, const IPAddressImpl* pSet)
{
    // The casts below are valid only for IPv4 implementations, so the family has to be checked
    // first.
    KIVO_ASSERT(pMask->af() == AF_INET && pSet->af() == AF_INET);
    UInt32 maskBits = static_cast<const IPv4AddressImpl*>(pMask)->_addr.s_addr;
    UInt32 setBits = static_cast<const IPv4AddressImpl*>(pSet)->_addr.s_addr;
    _addr.s_addr = (_addr.s_addr & maskBits) | (setBits & ~maskBits);
}

IPAddressImpl* IPv4AddressImpl::clone() const
{
    // The new object shares nothing with this one, and the caller takes over its first reference.
    return new IPv4AddressImpl(&_addr);
}

} // namespace Net
} // namespace Kivo
