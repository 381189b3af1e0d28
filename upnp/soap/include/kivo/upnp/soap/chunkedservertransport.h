#ifndef KIVO_UPNP_SOAP_CHUNKEDSERVERTRANSPORT_H
#define KIVO_UPNP_SOAP_CHUNKEDSERVERTRANSPORT_H

#include "kivo/drovik/servertransport.h"
#include "kivo/upnp/soap/deserializer.h"
#include "kivo/upnp/soap/serializer.h"

#include <sstream>

namespace Kivo
{
namespace Net
{
class HTTPServerRequest;
class HTTPServerResponse;
} // namespace Net

namespace UPnP
{
namespace SOAP
{

// Serves one control request whose reply goes out with chunked transfer
// encoding, written straight into the response. A fault reply has status 500.
class ChunkedServerTransport : public Kivo::Drovik::ServerTransport
{
public:
    ChunkedServerTransport(Kivo::Net::HTTPServerRequest& request, Kivo::Net::HTTPServerResponse& response);
    ~ChunkedServerTransport() override;

    Kivo::Drovik::Deserializer& beginRequest() override;
    Kivo::Drovik::Serializer& sendReply(Kivo::Drovik::SerializerBase::MessageType messageType) override;
    void endRequest() override;

private:
    Kivo::Net::HTTPServerRequest& _request;
    Kivo::Net::HTTPServerResponse& _response;
    Serializer _serializer;
    Deserializer _deserializer;
    bool _sent;
};

} // namespace SOAP
} // namespace UPnP
} // namespace Kivo

#endif
