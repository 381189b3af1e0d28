/*
 * Makes one HTTP exchange over a session that is opened for it and ends with the function. Nothing
 * is caught here, so a malformed URL or a network failure reaches the caller as an exception.
 */
#include "subscriptionexchange.h"

#include "kivo/net/httpclientsession.h"
#include "kivo/net/httprequest.h"
#include "kivo/nullstream.h"
#include "kivo/streamcopier.h"
#include "kivo/uri.h"

namespace Kivo
{
namespace UPnP
{
namespace GENA
{

Kivo::Net::HTTPResponse exchangeSubscriptionRequest(const std::string& eventURL,
                                                    Kivo::Net::HTTPRequest& request)
{
    const Kivo::URI uri(eventURL);
    Kivo::Net::HTTPClientSession session(uri.getHost(), uri.getPort());
    session.setTimeout(Kivo::Timespan(30, 0));
    // Replaces the URI the caller gave the request.
    request.setURI(uri.getPathEtc());
    session.sendRequest(request);
    Kivo::Net::HTTPResponse response;
    std::istream& body = session.receiveResponse(response);
    Kivo::NullOutputStream discard;
    // The body stream belongs to the session, so it is read before the session goes out of scope.
    Kivo::StreamCopier::copyStream(body, discard);
    return response;
}

} // namespace GENA
} // namespace UPnP
} // namespace Kivo
