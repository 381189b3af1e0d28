#ifndef KIVO_DROVIK_SOAP_WSDLREQUESTHANDLER_H
#define KIVO_DROVIK_SOAP_WSDLREQUESTHANDLER_H

#include "kivo/net/httprequesthandler.h"

#include <string>

namespace Kivo
{
namespace Drovik
{
namespace SOAP
{

// Serves the WSDL document of an object: a request whose path ends in the
// segment O (whatever its extension) gets the file O.wsdl from the WSDL
// directory, or 404 with a short HTML page. Only the last path segment is
// used, so a request cannot reach outside the directory.
class WSDLRequestHandler : public Kivo::Net::HTTPRequestHandler
{
public:
    // An empty path means the working directory.
    explicit WSDLRequestHandler(const std::string& wsdlPath);
    ~WSDLRequestHandler() override;

    void handleRequest(Kivo::Net::HTTPServerRequest& request,
                       Kivo::Net::HTTPServerResponse& response) override;

private:
    std::string _wsdlPath;
};

} // namespace SOAP
} // namespace Drovik
} // namespace Kivo

#endif
