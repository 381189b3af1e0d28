#include "kivo/drovik/soap/httpservertransport.h"

#include "messagebuffer.h"
#include "soaphttp.h"
#include "unflushedbody.h"

#include "kivo/net/httpserverrequest.h"
#include "kivo/net/httpserverresponse.h"
#include "kivo/reportederrors.h"

#include <string>

namespace Kivo
{
namespace Drovik
{
namespace SOAP
{

namespace
{

// The body of a reply that is compressed only when it is long enough:
// until the reply reaches the minimum length it is held, and nothing is
// sent; once it does, the head goes out with Content-Encoding gzip and the
// reply follows compressed. A reply that ends shorter leaves whole,
// uncompressed, with its length: for a few hundred bytes, setting up a
// compressed stream costs more than the bytes saved.
class GzipWhenLongBody : public std::streambuf
{
public:
    void begin(Kivo::Net::HTTPServerResponse& response, GzipWriter& gzip, std::size_t minimum)
    {
        _pResponse = &response;
        _pGzip = &gzip;
        _minimum = minimum;
        _pCompressed = nullptr;
        _held.clear();
    }

    // Sends a reply that stayed short; the server completes a compressed
    // one. Does nothing more once called.
    void end()
    {
        if (!_pResponse)
            return;
        Kivo::Net::HTTPServerResponse& response = *_pResponse;
        _pResponse = nullptr;
        if (_pCompressed)
            return;
        response.sendBuffer(_held.data(), _held.size());
    }

    // Lets go of what a longer reply left in memory.
    void release()
    {
        _pResponse = nullptr;
        std::string().swap(_held);
    }

protected:
    std::streamsize xsputn(const char* s, std::streamsize n) override
    {
        if (!_pCompressed)
        {
            if (_held.size() + static_cast<std::size_t>(n) < _minimum)
            {
                _held.append(s, static_cast<std::size_t>(n));
                return n;
            }
            compress();
        }
        return _pCompressed->sputn(s, n);
    }

    int_type overflow(int_type c) override
    {
        if (traits_type::eq_int_type(c, traits_type::eof()))
            return traits_type::not_eof(c);
        const char ch = traits_type::to_char_type(c);
        return xsputn(&ch, 1) == 1 ? c : traits_type::eof();
    }

private:
    // Only a reply that is compressed goes in chunks.
    void compress()
    {
        _pResponse->setChunkedTransferEncoding(true);
        _pResponse->set(SOAPHTTP::CONTENT_ENCODING, SOAPHTTP::GZIP);
        _pCompressed = _pGzip->begin(_pResponse->send()).rdbuf();
        _pCompressed->sputn(_held.data(), static_cast<std::streamsize>(_held.size()));
        _held.clear();
    }

    Kivo::Net::HTTPServerResponse* _pResponse = nullptr;
    GzipWriter* _pGzip = nullptr;
    std::size_t _minimum = 0;
    std::streambuf* _pCompressed = nullptr;
    std::string _held;
};

} // namespace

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
    GzipWhenLongBody gzipWhenLong;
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
    pCodec->gzipWhenLong.release();
    if (!spareCodec())
        spareCodec() = std::move(pCodec);
}

HTTPServerTransport::HTTPServerTransport(Kivo::Net::HTTPServerRequest& request,
                                         Kivo::Net::HTTPServerResponse& response, bool chunked,
                                         bool compression, bool mtom, std::size_t compressionMinimum)
    : _request(request), _response(response), _pCodec(takeCodec()), _serializer(_pCodec->serializer),
      _deserializer(_pCodec->deserializer), _chunked(chunked), _compression(chunked && compression),
      _mtom(mtom), _replySent(false), _compressionMinimum(compressionMinimum)
{
}

HTTPServerTransport::~HTTPServerTransport()
{
    try
    {
        // Sends a reply held for its length; completes a compressed one,
        // before the server ends the body.
        _pCodec->gzipWhenLong.end();
        _pCodec->gzipReply.end();
    }
    catch (...)
    {
        Kivo::reportCurrentException();
    }
    try
    {
        returnCodec(std::move(_pCodec));
    }
    catch (...)
    {
        Kivo::reportCurrentException();
    }
}

Kivo::Drovik::Deserializer& HTTPServerTransport::beginRequest()
{
    SOAPHTTP::readRequest(_request, _deserializer);
    return _deserializer;
}

Kivo::Drovik::Serializer& HTTPServerTransport::sendReply(SerializerBase::MessageType messageType)
{
    SOAPHTTP::prepareReply(_request, _response, _serializer, _deserializer, _mtom, messageType);
    if (!_chunked)
    {
        _serializer.keepWriterFor(_pCodec->reply);
        _serializer.setup(_pCodec->reply);
        return _serializer;
    }
    if (_compression && _request.hasToken("Accept-Encoding", "gzip"))
    {
        // Chunked only once it is long enough to be compressed.
        _pCodec->gzipWhenLong.begin(_response, _pCodec->gzipReply, _compressionMinimum);
        _pCodec->body.attach(_pCodec->gzipWhenLong);
    }
    else
    {
        _response.setChunkedTransferEncoding(true);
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
    else if (_replySent)
    {
        _pCodec->gzipWhenLong.end();
    }
    else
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
