#ifndef KIVO_UPNP_SOAP_NONCHUNKEDSERVERTRANSPORT_H
#define KIVO_UPNP_SOAP_NONCHUNKEDSERVERTRANSPORT_H

#include "kivo/upnp/soap/httpservertransport.h"

namespace Kivo
{
namespace UPnP
{
namespace SOAP
{

// Serves one control request whose reply is buffered and sent with a
// content length.
class NonChunkedServerTransport : public HTTPServerTransport
{
public:
    NonChunkedServerTransport(Kivo::Net::HTTPServerRequest& request, Kivo::Net::HTTPServerResponse& response)
        : HTTPServerTransport(request, response, false)
    {
    }
};

} // namespace SOAP
} // namespace UPnP
} // namespace Kivo

#endif
