/*
 * Picks the handler by HTTP method alone: a POST gets a new SOAPRequestHandler working for the
 * listener, and any other method, HEAD included, gets a WSDLRequestHandler that looks for files
 * under the WSDL path.
 */
#include "kivo/drovik/soap/soaprequesthandlerfactory.h"

#include "kivo/drovik/soap/soaprequesthandler.h"
#include "kivo/drovik/soap/wsdlrequesthandler.h"
#include "kivo/net/httprequest.h"
#include "kivo/net/httpserverrequest.h"

namespace Kivo
{
namespace Drovik
{
namespace SOAP
{

SOAPRequestHandlerFactory::SOAPRequestHandlerFactory(Listener& listener, const std::string& wsdlPath)
    : _listener(listener), _wsdlPath(wsdlPath)
{
}

SOAPRequestHandlerFactory::~SOAPRequestHandlerFactory() = default;

Kivo::Net::HTTPRequestHandler* SOAPRequestHandlerFactory::createRequestHandler(
    const Kivo::Net::HTTPServerRequest& request)
{
    if (request.getMethod() == Kivo::Net::HTTPRequest::HTTP_POST)
        return new SOAPRequestHandler(_listener);
    return new WSDLRequestHandler(_wsdlPath);
}

} // namespace SOAP
} // namespace Drovik
} // namespace Kivo
