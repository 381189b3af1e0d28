#ifndef KIVO_UPNP_SOAP_HTTPSERVERTRANSPORT_H
#define KIVO_UPNP_SOAP_HTTPSERVERTRANSPORT_H

#include "kivo/drovik/servertransport.h"
#include "kivo/upnp/soap/deserializer.h"
#include "kivo/upnp/soap/serializer.h"

#include <memory>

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

class ReplyStream;

// Serves one control request. A chunked reply goes out with chunked
// transfer encoding, written straight into the response; otherwise the
// reply is buffered and sent with a content length. A fault reply has
// status 500. A request body over the envelope size limit fails
// beginRequest with a MessageTooLargeException, before a byte of it is read
// when its length is announced.
class HTTPServerTransport : public Kivo::Drovik::ServerTransport
{
public:
    HTTPServerTransport(Kivo::Net::HTTPServerRequest& request, Kivo::Net::HTTPServerResponse& response,
                        bool chunked);
    ~HTTPServerTransport() override;

    Kivo::Drovik::Deserializer& beginRequest() override;
    Kivo::Drovik::Serializer& sendReply(Kivo::Drovik::SerializerBase::MessageType messageType) override;
    void endRequest() override;

private:
    Kivo::Net::HTTPServerRequest& _request;
    Kivo::Net::HTTPServerResponse& _response;
    Serializer _serializer;
    Deserializer _deserializer;
    bool _chunked;
    // The buffered reply, made by sendReply.
    std::unique_ptr<ReplyStream> _pReply;
    bool _sent;
};

} // namespace SOAP
} // namespace UPnP
} // namespace Kivo

#endif
