#ifndef KIVO_UPNP_GENA_NOTIFYREQUEST_H
#define KIVO_UPNP_GENA_NOTIFYREQUEST_H

#include "kivo/types.h"
#include "kivo/uri.h"

#include <string>

namespace Kivo
{
namespace Net
{
class HTTPRequest;
}

namespace UPnP
{
namespace GENA
{

// Parses a subscriber's callback URL. Events go to plain http URLs only:
// any other scheme, a relative URL or one without a host throws
// InvalidArgumentException, so no notification ever leaves by another
// protocol.
Kivo::URI callbackURI(const std::string& url);

// Fills in the head of a NOTIFY carrying a property set to callback.
void prepareNotifyRequest(Kivo::Net::HTTPRequest& request, const Kivo::URI& callback, const std::string& sid,
                          Kivo::UInt32 sequence);

} // namespace GENA
} // namespace UPnP
} // namespace Kivo

#endif
