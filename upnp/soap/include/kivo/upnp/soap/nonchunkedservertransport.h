#ifndef KIVO_UPNP_SOAP_NONCHUNKEDSERVERTRANSPORT_H
#define KIVO_UPNP_SOAP_NONCHUNKEDSERVERTRANSPORT_H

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

// Serves one control request whose reply is buffered and sent with a
// content length. A fault reply has status 500.
class NonChunkedServerTransport : public Kivo::Drovik::ServerTransport
{
public:
    NonChunkedServerTransport(Kivo::Net::HTTPServerRequest& request, Kivo::Net::HTTPServerResponse& response);
    ~NonChunkedServerTransport() override;

    Kivo::Drovik::Deserializer& beginRequest() override;
    Kivo::Drovik::Serializer& sendReply(Kivo::Drovik::SerializerBase::MessageType messageType) override;
    void endRequest() override;

private:
    Kivo::Net::HTTPServerRequest& _request;
    Kivo::Net::HTTPServerResponse& _response;
    Serializer _serializer;
    Deserializer _deserializer;
    std::stringstream _reply;
};

} // namespace SOAP
} // namespace UPnP
} // namespace Kivo

#endif
