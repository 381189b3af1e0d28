#ifndef KELVIX_THERMODEMOSETTINGS_H
#define KELVIX_THERMODEMOSETTINGS_H

#include <string>

namespace Kelvix
{

// Where the temperature conversion service lives. Each value comes from an
// environment variable when it is set, else from a default that points at
// a service on this machine.
struct ThermoDemoSettings
{
    std::string endpoint;     // THERMODEMO_ENDPOINT
    std::string namespaceURI; // THERMODEMO_NAMESPACE; the SOAP action is it followed by the operation

    // Read once, at the first call.
    static const ThermoDemoSettings& current();
};

} // namespace Kelvix

#endif
