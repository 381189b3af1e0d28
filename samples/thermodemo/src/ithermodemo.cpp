/*
 * Gives the interface its type name, built once at first use.
 */
#include "ithermodemo.h"

namespace Kelvix
{

const std::string& IThermoDemo::drovik__typeId()
{
    static const std::string typeId("ThermoDemo");
    return typeId;
}

} // namespace Kelvix
