#ifndef KIVO_UPNP_GENA_NOTIFYREQUEST_H
#define KIVO_UPNP_GENA_NOTIFYREQUEST_H

#include "kivo/types.h"
#include "kivo/uri.h"

#include <cstddef>
#include <string>
#include <vector>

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

// The URLs of a CALLBACK header, each in angle brackets ("<url1><url2>"),
// in order; what stands outside the brackets is ignored. Throws
// InvalidArgumentException for a header without a URL in brackets, and for
// one with more than MAX_CALLBACK_URLS (each is tried for every
// notification, and the device's time is not the subscriber's to spend).
std::vector<std::string> callbackURLs(const std::string& header);
const std::size_t MAX_CALLBACK_URLS = 8;

// Fills in the head of a NOTIFY carrying a property set to callback.
void prepareNotifyRequest(Kivo::Net::HTTPRequest& request, const Kivo::URI& callback, const std::string& sid,
                          Kivo::UInt32 sequence);

} // namespace GENA
} // namespace UPnP
} // namespace Kivo

#endif
