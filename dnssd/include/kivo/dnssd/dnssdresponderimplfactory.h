#ifndef KIVO_DNSSD_DNSSDRESPONDERIMPLFACTORY_H
#define KIVO_DNSSD_DNSSDRESPONDERIMPLFACTORY_H

namespace Kivo
{
namespace DNSSD
{

class DNSSDResponder;
class DNSSDResponderImpl;

// Makes the backend of each DNSSDResponder. A backend library registers one
// with DNSSDResponder::registerImplFactory; the factory is never deleted
// through this interface.
class DNSSDResponderImplFactory
{
public:
    DNSSDResponderImplFactory();
    DNSSDResponderImplFactory(const DNSSDResponderImplFactory& factory);
    DNSSDResponderImplFactory& operator=(const DNSSDResponderImplFactory& factory);

    // A new implementation for the owner; the caller owns it.
    virtual DNSSDResponderImpl* createResponderImpl(DNSSDResponder& owner) = 0;

protected:
    virtual ~DNSSDResponderImplFactory();
};

} // namespace DNSSD
} // namespace Kivo

#endif
