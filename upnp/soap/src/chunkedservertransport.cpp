/*
 * Serves one control request over HTTP and writes the reply straight into a chunked response body,
 * so its length need not be known beforehand. beginRequest() reads the envelope, sendReply() sends
 * the header and returns the serializer, and endRequest() sends the bare response when no reply
 * was begun.
 */
#include "kivo/upnp/soap/chunkedservertransport.h"

#include "bodydrain.h"

#include "kivo/net/httpserverrequest.h"
#include "kivo/net/httpserverresponse.h"

namespace Kivo
{
namespace UPnP
{
namespace SOAP
{

ChunkedServerTransport::ChunkedServerTransport(Kivo::Net::HTTPServerRequest& request,
                                               Kivo::Net::HTTPServerResponse& response)
    : _request(request), _response(response), _sent(false)
{
}

ChunkedServerTransport::~ChunkedServerTransport() = default;

Kivo::Drovik::Deserializer& ChunkedServerTransport::beginRequest()
{
    _deserializer.setup(_request.stream());
    return _deserializer;
}

Kivo::Drovik::Serializer&
ChunkedServerTransport::sendReply(Kivo::Drovik::SerializerBase::MessageType messageType)
{
    // Status and keep-alive go out with the header, so both are settled before send().
    prepareReply(_request, _response, messageType, _deserializer.getMaxEnvelopeSize());
    _response.setChunkedTransferEncoding(true);
    std::ostream& body = _response.send();
    _serializer.setup(body);
    _sent = true;
    return _serializer;
}

void ChunkedServerTransport::endRequest()
{
    if (!_sent)
    {
        _sent = true;
        _response.send();
    }
}

} // namespace SOAP
} // namespace UPnP
} // namespace Kivo
