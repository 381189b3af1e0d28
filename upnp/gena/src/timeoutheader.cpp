/*
 * Turns a TIMEOUT header value into seconds, with 0 meaning no expiry.
 */
#include "timeoutheader.h"

#include "kivo/numberparser.h"
#include "kivo/stringfunctions.h"
#include "kivo/upnp/gena/listener.h"

namespace Kivo
{
namespace UPnP
{
namespace GENA
{

bool parseTimeoutHeader(const std::string& value, int& seconds)
{
    // Tested first, because the infinite form also begins with "Second-" and its rest would fail
    // as a number.
    if (Kivo::icompare(value, Listener::TIMEOUT_INFINITE) == 0)
    {
        seconds = 0;
        return true;
    }
    const std::size_t prefixLength = Listener::TIMEOUT_SECOND.size();
    if (value.size() < prefixLength || Kivo::icompare(value, prefixLength, Listener::TIMEOUT_SECOND) != 0)
        return false;
    // "Second-1800" leaves "1800", so seconds becomes 1800.
    return Kivo::NumberParser::tryParse(value.substr(prefixLength), seconds);
}

} // namespace GENA
} // namespace UPnP
} // namespace Kivo
