#ifndef KIVO_DROVIK_SOAP_CHUNKEDSERVERTRANSPORT_H
#define KIVO_DROVIK_SOAP_CHUNKEDSERVERTRANSPORT_H

#include "kivo/drovik/soap/httpservertransport.h"

namespace Kivo
{
namespace Drovik
{
namespace SOAP
{

// One SOAP exchange whose reply streams straight into the connection with
// chunked transfer encoding, gzip-compressed when enabled and accepted by
// the client.
class ChunkedServerTransport : public HTTPServerTransport
{
public:
    ChunkedServerTransport(Kivo::Net::HTTPServerRequest& request, Kivo::Net::HTTPServerResponse& response,
                           bool compression, bool mtom,
                           std::size_t compressionMinimum = DEFAULT_COMPRESSION_MINIMUM)
        : HTTPServerTransport(request, response, true, compression, mtom, compressionMinimum)
    {
    }
};

} // namespace SOAP
} // namespace Drovik
} // namespace Kivo

#endif
