#ifndef KELVIX_THERMODEMOCLIENTHELPER_H
#define KELVIX_THERMODEMOCLIENTHELPER_H

#include "thermodemoproxyfactory.h"

namespace Kelvix
{

// Finds the temperature conversion service; its first use registers the
// proxy factory under "ThermoDemo".
class ThermoDemoClientHelper : public Kivo::Samples::ClientHelperOf<IThermoDemo, ThermoDemoProxyFactory>
{
};

} // namespace Kelvix

#endif
