#include "kivo/drovik/soap/httpservertransport.h"

#include "messagebuffer.h"
#include "soaphttp.h"
#include "unflushedbody.h"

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
    // The held reply of an exchange without chunks, and a chunked reply as
    // the serializer writes it, gzip-compressed or not. Both outlive the
    // serializer, which keeps a writer for the one used last.
    MessageBuffer reply;
    UnflushedBody body;
    // The zlib state of compressed replies, set up with the first: a few
    // hundred kilobytes a thread, where a new state for each short reply
    // would cost more than compressing it.
    GzipWriter gzipReply;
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
    try
    {
        // Completes a compressed reply, before the server ends the body.
        _pCodec->gzipReply.end();
    }
    catch (...)
    {
        Kivo::ErrorHandler::handle();
    }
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
        _serializer.keepWriterFor(_pCodec->reply);
        _serializer.setup(_pCodec->reply);
        return _serializer;
    }
    if (_compression && _request.hasToken("Accept-Encoding", "gzip"))
    {
        _response.set(SOAPHTTP::CONTENT_ENCODING, SOAPHTTP::GZIP);
        _pCodec->body.attach(_pCodec->gzipReply.begin(_response.send()));
    }
    else
    {
        _pCodec->body.attach(_response.send());
    }
    _serializer.keepWriterFor(_pCodec->body);
    _serializer.setup(_pCodec->body);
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
