#ifndef KIVO_UPNP_SOAP_CHUNKEDSERVERTRANSPORT_H
#define KIVO_UPNP_SOAP_CHUNKEDSERVERTRANSPORT_H

#include "kivo/upnp/soap/httpservertransport.h"

namespace Kivo
{
namespace UPnP
{
namespace SOAP
{

// Serves one control request whose reply goes out with chunked transfer
// encoding, written straight into the response.
class ChunkedServerTransport : public HTTPServerTransport
{
public:
    ChunkedServerTransport(Kivo::Net::HTTPServerRequest& request, Kivo::Net::HTTPServerResponse& response)
        : HTTPServerTransport(request, response, true)
    {
    }
};

} // namespace SOAP
} // namespace UPnP
} // namespace Kivo

#endif
