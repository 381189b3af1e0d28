#ifndef KELVIX_THERMODEMOPROXYFACTORY_H
#define KELVIX_THERMODEMOPROXYFACTORY_H

#include "thermodemoproxy.h"

#include "kivo/samples/clientfamily.h"

namespace Kelvix
{

// Makes ThermoDemoProxy objects for the object request broker.
class ThermoDemoProxyFactory : public Kivo::Samples::ProxyFactoryOf<ThermoDemoProxy>
{
};

} // namespace Kelvix

#endif
