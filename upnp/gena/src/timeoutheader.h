#ifndef KIVO_UPNP_GENA_TIMEOUTHEADER_H
#define KIVO_UPNP_GENA_TIMEOUTHEADER_H

#include <string>

namespace Kivo
{
namespace UPnP
{
namespace GENA
{

// Reads a non-empty TIMEOUT header value: "Second-infinite" (any letter
// case) gives 0, "Second-" (any letter case) and a decimal int gives that
// number. False for any other text.
bool parseTimeoutHeader(const std::string& value, int& seconds);

} // namespace GENA
} // namespace UPnP
} // namespace Kivo

#endif
