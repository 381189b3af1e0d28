#ifndef KIVO_UPNP_GENA_SUBSCRIPTIONEXCHANGE_H
#define KIVO_UPNP_GENA_SUBSCRIPTIONEXCHANGE_H

#include "kivo/net/httpresponse.h"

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

// Sends a body-less subscription request to the path of the device's
// event URL, with a 30-second time-out, and returns the answer; its body
// is read and dropped.
Kivo::Net::HTTPResponse exchangeSubscriptionRequest(const std::string& eventURL,
                                                    Kivo::Net::HTTPRequest& request);

} // namespace GENA
} // namespace UPnP
} // namespace Kivo

#endif
