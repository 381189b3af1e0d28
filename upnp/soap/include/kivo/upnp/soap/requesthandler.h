#ifndef KIVO_UPNP_SOAP_REQUESTHANDLER_H
#define KIVO_UPNP_SOAP_REQUESTHANDLER_H

#include "kivo/net/httprequesthandler.h"

#include <string>

namespace Kivo
{

class Logger;

namespace UPnP
{
namespace SOAP
{

class Listener;

// Serves one UPnP control request that the application's HTTP server routes
// here: a POST (or M-POST) goes to the object request broker under the
// request path; a path that reaches no object gets a UPnPError 401 fault,
// an envelope over the size limit 413 and the end of the connection. HEAD
// is answered with an empty 200, any other method with 405.
class RequestHandler : public Kivo::Net::HTTPRequestHandler
{
public:
    static const std::string M_POST;
    static const std::string SOAPACTION;
    static const std::string EXT;
    static const std::string MAN;
    static const std::string EMPTY;

    // The listener must outlive the handler.
    explicit RequestHandler(Listener& listener);
    ~RequestHandler() override;

    void handleRequest(Kivo::Net::HTTPServerRequest& request,
                       Kivo::Net::HTTPServerResponse& response) override;

private:
    Listener& _listener;
    Kivo::Logger& _logger;
};

} // namespace SOAP
} // namespace UPnP
} // namespace Kivo

#endif
