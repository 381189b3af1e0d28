/*
 * Lets code that knows only the DNSSDResponderImplFactory interface obtain the implementation over
 * the platform's client library: createResponderImpl takes the DNSSDResponder to be served and
 * returns its implementation through the base type.
 */
#ifndef KIVO_DNSSD_BACKEND_BONJOURRESPONDERIMPLFACTORY_H
#define KIVO_DNSSD_BACKEND_BONJOURRESPONDERIMPLFACTORY_H

#include "kivo/dnssd/dnssdresponderimplfactory.h"

namespace Kivo
{
namespace DNSSD
{
namespace Bonjour
{

// Makes a BonjourResponderImpl for each DNSSDResponder.
class BonjourResponderImplFactory : public DNSSDResponderImplFactory
{
public:
    BonjourResponderImplFactory();
    BonjourResponderImplFactory(const BonjourResponderImplFactory& factory);
    BonjourResponderImplFactory& operator=(const BonjourResponderImplFactory& factory);
    ~BonjourResponderImplFactory() override;

    DNSSDResponderImpl* createResponderImpl(DNSSDResponder& owner) override;
};

} // namespace Bonjour
} // namespace DNSSD
} // namespace Kivo

#endif
