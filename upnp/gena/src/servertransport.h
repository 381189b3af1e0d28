#ifndef KIVO_UPNP_GENA_SERVERTRANSPORT_H
#define KIVO_UPNP_GENA_SERVERTRANSPORT_H

#include "kivo/drovik/servertransport.h"
#include "kivo/nullstream.h"
#include "kivo/upnp/gena/deserializer.h"
#include "kivo/upnp/gena/serializer.h"

namespace Kivo
{
namespace Net
{
class HTTPServerRequest;
class HTTPServerResponse;
} // namespace Net

namespace UPnP
{
namespace GENA
{

// Hands one incoming NOTIFY to an event subscriber. The whole body is
// parsed on construction; replies go nowhere, since a notification is
// answered by status alone.
class ServerTransport : public Kivo::Drovik::ServerTransport
{
public:
    ServerTransport(Kivo::Net::HTTPServerRequest& request, Kivo::Net::HTTPServerResponse& response);
    ~ServerTransport() override;

    Deserializer& beginRequest() override;
    Kivo::Drovik::Serializer& sendReply(Kivo::Drovik::SerializerBase::MessageType messageType) override;
    void endRequest() override;

private:
    Kivo::Net::HTTPServerRequest& _request;
    Kivo::Net::HTTPServerResponse& _response;
    Serializer _serializer;
    Deserializer _deserializer;
    Kivo::NullOutputStream _nullStream;
};

} // namespace GENA
} // namespace UPnP
} // namespace Kivo

#endif
