/*
 * Out-of-line members of a factory base without state: copying has nothing to transfer, so both
 * copy operations ignore their argument.
 */
#include "kivo/dnssd/dnssdresponderimplfactory.h"

namespace Kivo
{
namespace DNSSD
{

DNSSDResponderImplFactory::DNSSDResponderImplFactory() {}

DNSSDResponderImplFactory::DNSSDResponderImplFactory(const DNSSDResponderImplFactory&) {}

DNSSDResponderImplFactory& DNSSDResponderImplFactory::operator=(const DNSSDResponderImplFactory&)
{
    return *this;
}

DNSSDResponderImplFactory::~DNSSDResponderImplFactory() {}

} // namespace DNSSD
} // namespace Kivo
