/*
 * Creates a new BonjourResponderImpl for each DNSSDResponder that is passed in.
 */
#include "kivo/dnssd/backend/bonjourresponderimplfactory.h"

#include "kivo/dnssd/backend/bonjourresponderimpl.h"

namespace Kivo
{
namespace DNSSD
{
namespace Bonjour
{

BonjourResponderImplFactory::BonjourResponderImplFactory() {}

BonjourResponderImplFactory::BonjourResponderImplFactory(const BonjourResponderImplFactory& factory)
    : DNSSDResponderImplFactory(factory)
{
}

BonjourResponderImplFactory& BonjourResponderImplFactory::operator=(const BonjourResponderImplFactory&)
{
    return *this;
}

BonjourResponderImplFactory::~BonjourResponderImplFactory() {}

DNSSDResponderImpl* BonjourResponderImplFactory::createResponderImpl(DNSSDResponder& owner)
{
    // The object raises its events on owner, which must therefore outlive it. It is returned as a
    // plain pointer from new, so deleting it is up to the caller.
    return new BonjourResponderImpl(owner);
}

} // namespace Bonjour
} // namespace DNSSD
} // namespace Kivo
