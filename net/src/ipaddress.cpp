/*
 * A value type for IP addresses whose data sits in a reference-counted implementation object.
 * Copies share that object, and mask puts a changed clone in its place instead of altering it.
 * Questions about the address are forwarded to the implementation, while comparison works on the
 * raw bytes. Only IPv4 is accepted: other families and other byte lengths throw.
 */
#include "kivo/net/ipaddress.h"

#include "kivo/exception.h"
#include "kivo/net/ipv4addressimpl.h"
#include "kivo/net/netexception.h"

#include <cstring>

namespace Kivo
{
namespace Net
{

namespace
{

const char* const UNSUPPORTED_FAMILY = "Invalid or unsupported address family passed to IPAddress()";

IPAddressImpl* fromBytes(const void* addr, int length)
{
    // The implementation copies a fixed four bytes and is not told the length, so it has to be
    // checked here. A 16-byte address, for example, throws.
    if (length != sizeof(struct in_addr))
        throw InvalidArgumentException("Invalid address length passed to IPAddress()");
    return new IPv4AddressImpl(addr);
}

IPAddressImpl* fromText(const std::string& addr)
{
    // The parser reports bad text with null, which becomes an exception here; tryParse handles the
    // null itself.
    IPAddressImpl* pImpl = IPv4AddressImpl::parse(addr);
    if (!pImpl)
        throw InvalidAddressException(addr);
    return pImpl;
}

} // namespace

IPAddress::IPAddress() : _pImpl(new IPv4AddressImpl) {}

// Takes over the reference that comes with a new implementation, without calling duplicate; the
// destructor's release balances it. The pointer must not be null, since the other methods use it
// unchecked.
IPAddress::IPAddress(IPAddressImpl* pImpl) : _pImpl(pImpl) {}

IPAddress::IPAddress(const IPAddress& addr) : _pImpl(addr._pImpl)
{
    _pImpl->duplicate();
}

IPAddress::IPAddress(const std::string& addr) : _pImpl(fromText(addr)) {}

// If the family is refused, the constructor throws and the destructor does not run, so the null
// pointer is never released.
IPAddress::IPAddress(const std::string& addr, Family family) : _pImpl(nullptr)
{
    if (family != IPv4)
        throw InvalidArgumentException(UNSUPPORTED_FAMILY);
    _pImpl = fromText(addr);
}

IPAddress::IPAddress(const char* addr, Family family) : IPAddress(std::string(addr), family) {}

IPAddress::IPAddress(const void* addr, int length) : _pImpl(fromBytes(addr, length)) {}

IPAddress::IPAddress(const void* addr, int length, UInt32 /*scope: IPv4 has none*/)
    : _pImpl(fromBytes(addr, length))
{
}

IPAddress::IPAddress(Family family) : _pImpl(nullptr)
{
    if (family != IPv4)
        throw InvalidArgumentException(UNSUPPORTED_FAMILY);
    _pImpl = new IPv4AddressImpl;
}

IPAddress::~IPAddress()
{
    _pImpl->release();
}

IPAddress& IPAddress::operator=(const IPAddress& addr)
{
    if (&addr != this)
    {
        // When both handles already share one implementation, its count goes up and down again and
        // ends unchanged.
        addr._pImpl->duplicate();
        _pImpl->release();
        _pImpl = addr._pImpl;
    }
    return *this;
}

void IPAddress::swap(IPAddress& addr)
{
    std::swap(_pImpl, addr._pImpl);
}

IPAddress IPAddress::parse(const std::string& addr)
{
    return IPAddress(addr);
}

bool IPAddress::tryParse(const std::string& addr, IPAddress& result)
{
    IPAddressImpl* pImpl = IPv4AddressImpl::parse(addr);
    if (!pImpl)
        return false;
    // The temporary adopts the new implementation and, after the swap, releases the old value of
    // result when it goes out of scope. On failure result has not been touched.
    IPAddress parsed(pImpl);
    result.swap(parsed);
    return true;
}

IPAddress IPAddress::wildcard(Family family)
{
    return IPAddress(family);
}

IPAddress IPAddress::broadcast()
{
    struct in_addr ia;
    // INADDR_NONE has all bits set and so reads the same in either byte order; no conversion is
    // needed.
    ia.s_addr = INADDR_NONE;
    return IPAddress(&ia, sizeof(ia));
}

std::string IPAddress::toString() const
{
    return _pImpl->toString();
}

int IPAddress::length() const
{
    return _pImpl->length();
}

const void* IPAddress::addr() const
{
    return _pImpl->addr();
}

IPAddress::Family IPAddress::family() const
{
    return _pImpl->family();
}

int IPAddress::af() const
{
    return _pImpl->af();
}

UInt32 IPAddress::scope() const
{
    return _pImpl->scope();
}

bool IPAddress::isWildcard() const
{
    return _pImpl->isWildcard();
}

bool IPAddress::isBroadcast() const
{
    return _pImpl->isBroadcast();
}

bool IPAddress::isLoopback() const
{
    return _pImpl->isLoopback();
}

bool IPAddress::isMulticast() const
{
    return _pImpl->isMulticast();
}

bool IPAddress::isUnicast() const
{
    return !isWildcard() && !isBroadcast() && !isMulticast();
}

bool IPAddress::isLinkLocal() const
{
    return _pImpl->isLinkLocal();
}

bool IPAddress::isSiteLocal() const
{
    return _pImpl->isSiteLocal();
}

bool IPAddress::isIPv4Mapped() const
{
    return _pImpl->isIPv4Mapped();
}

bool IPAddress::isIPv4Compatible() const
{
    return _pImpl->isIPv4Compatible();
}

bool IPAddress::isWellKnownMulticast() const
{
    return _pImpl->isWellKnownMulticast();
}

bool IPAddress::isNodeLocalMulticast() const
{
    return _pImpl->isNodeLocalMulticast();
}

bool IPAddress::isLinkLocalMulticast() const
{
    return _pImpl->isLinkLocalMulticast();
}

bool IPAddress::isSiteLocalMulticast() const
{
    return _pImpl->isSiteLocalMulticast();
}

bool IPAddress::isOrgLocalMulticast() const
{
    return _pImpl->isOrgLocalMulticast();
}

bool IPAddress::isGlobalMulticast() const
{
    return _pImpl->isGlobalMulticast();
}

void IPAddress::mask(const IPAddress& mask)
{
    this->mask(mask, IPAddress());
}

void IPAddress::mask(const IPAddress& mask, const IPAddress& set)
{
    // Copy on write: other handles sharing the implementation keep their value.
    IPAddress copy(_pImpl->clone());
    // The work is done on the clone, so if it throws this address is unchanged. After the swap,
    // the local handle drops the reference to the old implementation.
    copy._pImpl->mask(mask._pImpl, set._pImpl);
    swap(copy);
}

int IPAddress::compare(const IPAddress& addr) const
{
    int l1 = length();
    int l2 = addr.length();
    if (l1 != l2)
        return l1 < l2 ? -1 : 1;
    return std::memcmp(this->addr(), addr.addr(), l1);
}

bool IPAddress::operator==(const IPAddress& addr) const
{
    return compare(addr) == 0;
}

bool IPAddress::operator!=(const IPAddress& addr) const
{
    return compare(addr) != 0;
}

bool IPAddress::operator<(const IPAddress& addr) const
{
    return compare(addr) < 0;
}

bool IPAddress::operator<=(const IPAddress& addr) const
{
    return compare(addr) <= 0;
}

bool IPAddress::operator>(const IPAddress& addr) const
{
    return compare(addr) > 0;
}

bool IPAddress::operator>=(const IPAddress& addr) const
{
    return compare(addr) >= 0;
}

} // namespace Net
} // namespace Kivo
