/*
 * Takes endpoint and namespace from the environment at the first call; changing the variables
 * later in the same process has no effect.
 */
#include "thermodemosettings.h"

#include "kivo/environment.h"

namespace Kelvix
{

const ThermoDemoSettings& ThermoDemoSettings::current()
{
    static const ThermoDemoSettings settings{
        Kivo::Environment::get("THERMODEMO_ENDPOINT", "http://127.0.0.1:8080/thermodemo/ConvertTemperature"),
        Kivo::Environment::get("THERMODEMO_NAMESPACE", "urn:kivo:thermodemo:"),
    };
    return settings;
}

} // namespace Kelvix
