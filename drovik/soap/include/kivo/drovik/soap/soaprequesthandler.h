#ifndef KIVO_DROVIK_SOAP_SOAPREQUESTHANDLER_H
#define KIVO_DROVIK_SOAP_SOAPREQUESTHANDLER_H

#include "kivo/net/httprequesthandler.h"

#include <string>

namespace Kivo
{
class Logger;

namespace Drovik
{
namespace SOAP
{

class Listener;

// Serves one SOAP request: checks method and content encoding, wraps the
// exchange in a server transport (chunked or buffered, as the listener and
// the client's HTTP version allow) and lets the object request broker
// invoke the object that the request path names. A path with no object is
// answered with the fault "Unknown service"; a message over the
// deserializer's size limit with 413 and the end of the connection.
class SOAPRequestHandler : public Kivo::Net::HTTPRequestHandler
{
public:
    static const std::string SOAPACTION;
    static const std::string EMPTY;

    explicit SOAPRequestHandler(Listener& listener);
    ~SOAPRequestHandler() override;

    void handleRequest(Kivo::Net::HTTPServerRequest& request,
                       Kivo::Net::HTTPServerResponse& response) override;

private:
    Listener& _listener;
    Kivo::Logger& _logger;
};

} // namespace SOAP
} // namespace Drovik
} // namespace Kivo

#endif
