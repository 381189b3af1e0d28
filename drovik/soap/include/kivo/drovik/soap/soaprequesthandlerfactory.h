#ifndef KIVO_DROVIK_SOAP_SOAPREQUESTHANDLERFACTORY_H
#define KIVO_DROVIK_SOAP_SOAPREQUESTHANDLERFACTORY_H

#include "kivo/net/httprequesthandlerfactory.h"

#include <string>

namespace Kivo
{
namespace Drovik
{
namespace SOAP
{

class Listener;

// Sends every POST to a SOAPRequestHandler of the listener and every other
// request to a WSDLRequestHandler for the WSDL directory.
class SOAPRequestHandlerFactory : public Kivo::Net::HTTPRequestHandlerFactory
{
public:
    // The listener must outlive the factory.
    SOAPRequestHandlerFactory(Listener& listener, const std::string& wsdlPath);
    ~SOAPRequestHandlerFactory() override;

    Kivo::Net::HTTPRequestHandler* createRequestHandler(const Kivo::Net::HTTPServerRequest& request) override;

private:
    Listener& _listener;
    std::string _wsdlPath;
};

} // namespace SOAP
} // namespace Drovik
} // namespace Kivo

#endif
