#include "kivo/upnp/soap/httpservertransport.h"

#include "bodydrain.h"
#include "replybuffer.h"

#include "kivo/drovik/drovikexception.h"
#include "kivo/net/httpserverrequest.h"
#include "kivo/net/httpserverresponse.h"

namespace Kivo
{
namespace UPnP
{
namespace SOAP
{

HTTPServerTransport::HTTPServerTransport(Kivo::Net::HTTPServerRequest& request,
                                         Kivo::Net::HTTPServerResponse& response, bool chunked)
    : _request(request), _response(response), _chunked(chunked), _sent(false)
{
}

HTTPServerTransport::~HTTPServerTransport() = default;

Kivo::Drovik::Deserializer& HTTPServerTransport::beginRequest()
{
    // A body announced larger than the envelope limit is refused before a
    // byte of it is read (a chunked one when it passes the limit).
    if (!_request.getChunkedTransferEncoding() &&
        _request.getContentLength64() > static_cast<Kivo::Int64>(_deserializer.getMaxEnvelopeSize()))
        throw Kivo::Drovik::MessageTooLargeException("Envelope too large");
    _deserializer.setup(_request.stream());
    return _deserializer;
}

Kivo::Drovik::Serializer&
HTTPServerTransport::sendReply(Kivo::Drovik::SerializerBase::MessageType messageType)
{
    prepareReply(_request, _response, messageType, _deserializer.getMaxEnvelopeSize());
    if (!_chunked)
    {
        _pReply = std::make_unique<ReplyStream>();
        _serializer.setup(*_pReply);
        return _serializer;
    }
    _response.setChunkedTransferEncoding(true);
    std::ostream& body = _response.send();
    _serializer.setup(body);
    _sent = true;
    return _serializer;
}

void HTTPServerTransport::endRequest()
{
    if (!_chunked)
    {
        // The buffered reply (none for a one-way request) with its length.
        _response.setContentLength(_pReply ? static_cast<std::streamsize>(_pReply->size()) : 0);
        std::ostream& body = _response.send();
        if (_pReply)
            _pReply->writeTo(body);
    }
    else if (!_sent)
    {
        _sent = true;
        _response.send();
    }
}

} // namespace SOAP
} // namespace UPnP
} // namespace Kivo
