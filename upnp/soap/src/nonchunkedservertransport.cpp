/*
 * Reads a control request from the HTTP request's stream and holds the whole reply in memory, so
 * that it goes out with a Content-Length. The serializer that sendReply() returns writes to _reply
 * only; endRequest() must come after the last write, because it takes the text as it stands then
 * and sends it.
 */
#include "kivo/upnp/soap/nonchunkedservertransport.h"

#include "bodydrain.h"

#include "kivo/net/httpserverrequest.h"
#include "kivo/net/httpserverresponse.h"

namespace Kivo
{
namespace UPnP
{
namespace SOAP
{

NonChunkedServerTransport::NonChunkedServerTransport(Kivo::Net::HTTPServerRequest& request,
                                                     Kivo::Net::HTTPServerResponse& response)
    : _request(request), _response(response)
{
}

NonChunkedServerTransport::~NonChunkedServerTransport() = default;

Kivo::Drovik::Deserializer& NonChunkedServerTransport::beginRequest()
{
    _deserializer.setup(_request.stream());
    return _deserializer;
}

Kivo::Drovik::Serializer&
NonChunkedServerTransport::sendReply(Kivo::Drovik::SerializerBase::MessageType messageType)
{
    prepareReply(_request, _response, messageType, _deserializer.getMaxEnvelopeSize());
    _serializer.setup(_reply);
    return _serializer;
}

void NonChunkedServerTransport::endRequest()
{
    const std::string reply = _reply.str();
    // The length is a header, so it has to be set before send() opens the body.
    _response.setContentLength(static_cast<std::streamsize>(reply.size()));
    std::ostream& body = _response.send();
    body.write(reply.data(), static_cast<std::streamsize>(reply.size()));
}

} // namespace SOAP
} // namespace UPnP
} // namespace Kivo
