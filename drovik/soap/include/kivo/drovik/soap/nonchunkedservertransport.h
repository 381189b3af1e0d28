#ifndef KIVO_DROVIK_SOAP_NONCHUNKEDSERVERTRANSPORT_H
#define KIVO_DROVIK_SOAP_NONCHUNKEDSERVERTRANSPORT_H

#include "kivo/drovik/soap/httpservertransport.h"

namespace Kivo
{
namespace Drovik
{
namespace SOAP
{

// One SOAP exchange whose reply is held in memory and sent with its
// content length (for HTTP/1.0 clients or with chunked encoding off).
class NonChunkedServerTransport : public HTTPServerTransport
{
public:
    NonChunkedServerTransport(Kivo::Net::HTTPServerRequest& request, Kivo::Net::HTTPServerResponse& response,
                              bool mtom)
        : HTTPServerTransport(request, response, false, false, mtom)
    {
    }
};

} // namespace SOAP
} // namespace Drovik
} // namespace Kivo

#endif
