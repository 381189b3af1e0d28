#include "kivo/drovik/soap/httpservertransport.h"

#include "messagebuffer.h"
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

struct HTTPServerTransport::Codec
{
    Codec() { serializer.keepWriterFor(reply); }

    // The held reply of an exchange without chunks; it outlives the
    // serializer, which keeps a writer for it.
    MessageBuffer reply;
    Serializer serializer{false};
    Deserializer deserializer;
};

std::unique_ptr<HTTPServerTransport::Codec>& HTTPServerTransport::spareCodec()
{
    // The pair a thread keeps between exchanges; an exchange nested in
    // another on the same thread builds its own.
    thread_local std::unique_ptr<Codec> pSpare;
    return pSpare;
}

std::unique_ptr<HTTPServerTransport::Codec> HTTPServerTransport::takeCodec()
{
    if (spareCodec())
        return std::move(spareCodec());
    return std::make_unique<Codec>();
}

void HTTPServerTransport::returnCodec(std::unique_ptr<Codec> pCodec)
{
    // Nothing of one exchange may reach the next, and no large message
    // stays in memory.
    pCodec->serializer.reset();
    pCodec->deserializer.reset();
    pCodec->deserializer.releaseMessage();
    pCodec->reply.restart();
    if (!spareCodec())
        spareCodec() = std::move(pCodec);
}

HTTPServerTransport::HTTPServerTransport(Kivo::Net::HTTPServerRequest& request,
                                         Kivo::Net::HTTPServerResponse& response, bool chunked,
                                         bool compression, bool mtom)
    : _request(request), _response(response), _pCodec(takeCodec()), _serializer(_pCodec->serializer),
      _deserializer(_pCodec->deserializer), _chunked(chunked), _compression(chunked && compression),
      _mtom(mtom), _replySent(false)
{
}

HTTPServerTransport::~HTTPServerTransport()
{
    if (_pDeflater)
    {
        try
        {
            _pDeflater->close();
        }
        catch (...)
        {
            Kivo::ErrorHandler::handle();
        }
    }
    // The deflater wrote into the serializer's stream: it goes first.
    _pDeflater.reset();
    try
    {
        returnCodec(std::move(_pCodec));
    }
    catch (...)
    {
        Kivo::ErrorHandler::handle();
    }
}

Kivo::Drovik::Deserializer& HTTPServerTransport::beginRequest()
{
    SOAPHTTP::readRequest(_request, _deserializer);
    return _deserializer;
}

Kivo::Drovik::Serializer& HTTPServerTransport::sendReply(SerializerBase::MessageType messageType)
{
    if (_chunked)
        _response.setChunkedTransferEncoding(true);
    SOAPHTTP::prepareReply(_request, _response, _serializer, _deserializer, _mtom, messageType);
    if (!_chunked)
    {
        _serializer.setup(_pCodec->reply);
        return _serializer;
    }
    if (_compression && _request.hasToken("Accept-Encoding", "gzip"))
    {
        _response.set(SOAPHTTP::CONTENT_ENCODING, SOAPHTTP::GZIP);
        std::ostream& body = _response.send();
        _pDeflater =
            std::make_unique<Kivo::DeflatingOutputStream>(body, Kivo::DeflatingStreamBuf::STREAM_GZIP, 1);
        _serializer.setup(*_pDeflater);
    }
    else
    {
        _serializer.setup(_response.send());
    }
    _replySent = true;
    return _serializer;
}

void HTTPServerTransport::endRequest()
{
    if (!_chunked)
    {
        // The held reply (empty for a one-way request) with its length,
        // handed over whole so head and body can leave together.
        const std::string& body = _pCodec->reply.text();
        _response.sendBuffer(body.data(), body.size());
    }
    else if (!_replySent)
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
