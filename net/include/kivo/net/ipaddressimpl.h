#ifndef KIVO_NET_IPADDRESSIMPL_H
#define KIVO_NET_IPADDRESSIMPL_H

#include "kivo/net/ipaddress.h"
#include "kivo/refcountedobject.h"
#include "kivo/types.h"

#include <string>

namespace Kivo
{
namespace Net
{

// The shared, immutable body of an IPAddress; one subclass per address family.
// Each object holds one network start-up reference while it lives.
class IPAddressImpl : public RefCountedObject
{
public:
    virtual std::string toString() const = 0;
    virtual int length() const = 0;
    // The address bytes in network byte order.
    virtual const void* addr() const = 0;
    virtual IPAddress::Family family() const = 0;
    // The platform's address-family constant (AF_INET).
    virtual int af() const = 0;
    virtual UInt32 scope() const = 0;
    virtual bool isWildcard() const = 0;
    virtual bool isBroadcast() const = 0;
    virtual bool isLoopback() const = 0;
    virtual bool isMulticast() const = 0;
    virtual bool isLinkLocal() const = 0;
    virtual bool isSiteLocal() const = 0;
    virtual bool isIPv4Mapped() const = 0;
    virtual bool isIPv4Compatible() const = 0;
    virtual bool isWellKnownMulticast() const = 0;
    virtual bool isNodeLocalMulticast() const = 0;
    virtual bool isLinkLocalMulticast() const = 0;
    virtual bool isSiteLocalMulticast() const = 0;
    virtual bool isOrgLocalMulticast() const = 0;
    virtual bool isGlobalMulticast() const = 0;
    // address = (address AND mask) OR (set AND NOT mask). Only called on a
    // private clone (copy on write in IPAddress::mask).
    virtual void mask(const IPAddressImpl* pMask, const IPAddressImpl* pSet) = 0;
    // A new object with the same address; the caller owns its one reference.
    virtual IPAddressImpl* clone() const = 0;

protected:
    IPAddressImpl();
    ~IPAddressImpl() override;
};

} // namespace Net
} // namespace Kivo

#endif
