/*
 * Reads a SOAP request and writes the reply straight into the HTTP response with chunked encoding,
 * gzip-compressed if compression is on and the client accepts it. sendReply comes after
 * beginRequest, whose deserializer state goes into preparing the reply; it completes the headers,
 * sends them and points the serializer at the body. endRequest answers with an empty body if no
 * reply went out.
 */
#include "kivo/drovik/soap/chunkedservertransport.h"

#include "soaphttp.h"

#include "kivo/deflatingstream.h"
#include "kivo/errorhandler.h"
#include "kivo/net/httpserverrequest.h"
#include "kivo/net/httpserverresponse.h"

namespace Kivo
{
namespace Drovik
{
namespace SOAP
{

ChunkedServerTransport::ChunkedServerTransport(Kivo::Net::HTTPServerRequest& request,
                                               Kivo::Net::HTTPServerResponse& response, bool compression, bool mtom)
    : _request(request), _response(response), _serializer(false), _compression(compression), _mtom(mtom),
      _replySent(false)
{
}

ChunkedServerTransport::~ChunkedServerTransport()
{
    if (_pDeflater)
    {
        try
        {
            // Closing ends the gzip stream that the serializer wrote into, so the response body
            // must still exist here. An exception must not leave the destructor.
            _pDeflater->close();
        }
        catch (...)
        {
            Kivo::ErrorHandler::handle();
        }
    }
}

Kivo::Drovik::Deserializer& ChunkedServerTransport::beginRequest()
{
    SOAPHTTP::readRequest(_request, _deserializer);
    return _deserializer;
}

Kivo::Drovik::Serializer& ChunkedServerTransport::sendReply(SerializerBase::MessageType messageType)
{
    _response.setChunkedTransferEncoding(true);
    // The headers must be complete before send, which starts the body.
    SOAPHTTP::prepareReply(_request, _response, _serializer, _deserializer, _mtom, messageType);
    if (_compression && _request.hasToken("Accept-Encoding", "gzip"))
    {
        _response.set("Content-Encoding", "gzip");
        std::ostream& body = _response.send();
        _pDeflater.reset(new Kivo::DeflatingOutputStream(body, Kivo::DeflatingStreamBuf::STREAM_GZIP, 1));
        _serializer.setup(*_pDeflater);
    }
    else
    {
        _serializer.setup(_response.send());
    }
    _replySent = true;
    return _serializer;
}

void ChunkedServerTransport::endRequest()
{
    if (!_replySent)
    {
        _replySent = true;
        // An empty body, also on a kept connection.
        _response.setContentLength(0);
        _response.send();
    }
}

} // namespace SOAP
} // namespace Drovik
} // namespace Kivo
