/*
 * Logs the start of an incoming request at debug level and answers HEAD requests on the spot,
 * telling the caller by its result whether anything is left to do.
 */
#include "kivo/upnp/requestopening.h"

#include "kivo/logger.h"
#include "kivo/net/httprequest.h"
#include "kivo/net/httpserverrequest.h"
#include "kivo/net/httpserverresponse.h"
#include "kivo/net/socketaddress.h"

namespace Kivo
{
namespace UPnP
{

bool openRequest(Kivo::Logger& logger, Kivo::Net::HTTPServerRequest& request,
                 Kivo::Net::HTTPServerResponse& response,
                 std::initializer_list<std::pair<std::string, std::string>> loggedHeaders)
{
    if (logger.debug())
    {
        logger.debug(request.getMethod() + " " + request.getURI() + " " + request.getVersion() + " from " +
                     request.clientAddress().toString());
        // The first of the pair is the header looked up, the second the label logged for it;
        // absent headers are passed over.
        for (const auto& header : loggedHeaders)
        {
            if (request.has(header.first))
                logger.debug(header.second + ": " + request.get(header.first));
        }
    }
    if (request.getMethod() != Kivo::Net::HTTPRequest::HTTP_HEAD)
        return false;
    // True means the response has been sent, so the caller must not write another.
    response.send();
    return true;
}

} // namespace UPnP
} // namespace Kivo
