#include "kivo/dnssd/backend/dnssdbackend.h"

#include "kivo/dnssd/backend/bonjourresponderimplfactory.h"
#include "kivo/dnssd/dnssdresponder.h"

namespace Kivo
{
namespace DNSSD
{

namespace
{
// Lives from the library's load to its unload.
Bonjour::BonjourResponderImplFactory theFactory;
} // namespace

void initializeDNSSD()
{
    DNSSDResponder::registerImplFactory(theFactory);
}

void uninitializeDNSSD()
{
    DNSSDResponder::unregisterImplFactory();
}

} // namespace DNSSD
} // namespace Kivo
