#ifndef KIVO_UPNP_GENA_REQUESTHANDLER_H
#define KIVO_UPNP_GENA_REQUESTHANDLER_H

#include "kivo/logger.h"
#include "kivo/net/httprequesthandler.h"
#include "kivo/net/httpresponse.h"

namespace Kivo
{
namespace UPnP
{
namespace GENA
{

class Listener;

// Serves the GENA requests an application's HTTP server routes to it: on a
// device SUBSCRIBE (new subscriptions and renewals) and UNSUBSCRIBE for
// the event dispatchers of registered objects, on a control point NOTIFY
// for the listener's subscribers. HEAD is answered 200, anything else 405.
// A new subscription's CALLBACK must be an http URL whose host is the
// subscriber's own address (else 412), so that no peer can aim the
// device's notifications at another host or at the device itself.
// An object without event dispatcher raises NotFoundException to the
// HTTP server.
class RequestHandler : public Kivo::Net::HTTPRequestHandler
{
public:
    explicit RequestHandler(Listener& listener);
    ~RequestHandler() override;

    void handleRequest(Kivo::Net::HTTPServerRequest& request,
                       Kivo::Net::HTTPServerResponse& response) override;

protected:
    void handleSubscribe(Kivo::Net::HTTPServerRequest& request, Kivo::Net::HTTPServerResponse& response);
    void handleUnsubscribe(Kivo::Net::HTTPServerRequest& request, Kivo::Net::HTTPServerResponse& response);
    void handleNotify(Kivo::Net::HTTPServerRequest& request, Kivo::Net::HTTPServerResponse& response);
    // Answers with status and its standard reason, without a body.
    void sendResponse(Kivo::Net::HTTPServerResponse& response, Kivo::Net::HTTPResponse::HTTPStatus status);

private:
    Listener& _listener;
    Kivo::Logger& _logger;
};

} // namespace GENA
} // namespace UPnP
} // namespace Kivo

#endif
