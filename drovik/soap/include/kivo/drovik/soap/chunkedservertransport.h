#ifndef KIVO_DROVIK_SOAP_CHUNKEDSERVERTRANSPORT_H
#define KIVO_DROVIK_SOAP_CHUNKEDSERVERTRANSPORT_H

#include "kivo/drovik/servertransport.h"
#include "kivo/drovik/soap/deserializer.h"
#include "kivo/drovik/soap/serializer.h"

#include <memory>

namespace Kivo
{
class DeflatingOutputStream;
namespace Net
{
class HTTPServerRequest;
class HTTPServerResponse;
} // namespace Net

namespace Drovik
{
namespace SOAP
{

// One SOAP exchange whose reply streams straight into the connection with
// chunked transfer encoding, gzip-compressed when enabled and accepted by
// the client. The reply uses the SOAP version of the request.
class ChunkedServerTransport : public Kivo::Drovik::ServerTransport
{
public:
    ChunkedServerTransport(Kivo::Net::HTTPServerRequest& request, Kivo::Net::HTTPServerResponse& response,
                           bool compression, bool mtom);
    // Completes a compressed reply body.
    ~ChunkedServerTransport() override;

    Kivo::Drovik::Deserializer& beginRequest() override;
    Kivo::Drovik::Serializer& sendReply(SerializerBase::MessageType messageType) override;
    // Sends an empty response when no reply was begun (a one-way request).
    void endRequest() override;

private:
    Kivo::Net::HTTPServerRequest& _request;
    Kivo::Net::HTTPServerResponse& _response;
    Serializer _serializer;
    Deserializer _deserializer;
    bool _compression;
    bool _mtom;
    std::unique_ptr<Kivo::DeflatingOutputStream> _pDeflater;
    bool _replySent;
};

} // namespace SOAP
} // namespace Drovik
} // namespace Kivo

#endif
