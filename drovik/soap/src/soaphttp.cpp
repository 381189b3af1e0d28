#include "soaphttp.h"

#include "kivo/deflatingstream.h"
#include "kivo/drovik/drovikexception.h"
#include "kivo/drovik/soap/deserializer.h"
#include "kivo/drovik/soap/serializer.h"
#include "kivo/drovik/soap/transport.h"
#include "kivo/inflatingstream.h"
#include "kivo/net/httpserverrequest.h"
#include "kivo/net/httpserverresponse.h"
#include "kivo/stringfunctions.h"

namespace Kivo
{
namespace Drovik
{
namespace SOAP
{

GzipWriter::GzipWriter() = default;

GzipWriter::~GzipWriter() = default;

std::ostream& GzipWriter::begin(std::ostream& body)
{
    // A body left open (its writer failed) is dropped unfinished.
    _open = false;
    if (_pStream)
        _pStream->restart(body);
    else
        _pStream =
            std::make_unique<Kivo::DeflatingOutputStream>(body, Kivo::DeflatingStreamBuf::STREAM_GZIP, 1);
    _open = true;
    return *_pStream;
}

void GzipWriter::end()
{
    if (!_open)
        return;
    // The trailer is written at most once, also when writing it fails.
    _open = false;
    _pStream->close();
}

const std::string SOAPHTTP::CONTENT_ENCODING = "Content-Encoding";
const std::string SOAPHTTP::GZIP = "gzip";

bool SOAPHTTP::isMultipart(const std::string& contentType)
{
    static const std::string MULTIPART_RELATED = "Multipart/Related";
    return contentType.size() >= MULTIPART_RELATED.size() &&
           Kivo::icompare(contentType, 0, MULTIPART_RELATED.size(), MULTIPART_RELATED) == 0;
}

void SOAPHTTP::discard(std::istream& in)
{
    char buffer[8192];
    while (in)
        in.read(buffer, sizeof(buffer));
}

void SOAPHTTP::readGzip(std::istream& body, Deserializer& deserializer)
{
    // The thread's inflater; a parse nested in another on the same thread
    // makes its own.
    thread_local std::unique_ptr<Kivo::InflatingInputStream> pSpare;
    std::unique_ptr<Kivo::InflatingInputStream> pInflater = std::move(pSpare);
    if (pInflater)
        pInflater->reset(body);
    else
        pInflater = std::make_unique<Kivo::InflatingInputStream>(body, Kivo::InflatingStreamBuf::STREAM_GZIP);
    deserializer.setup(*pInflater);
    // Kept without the body, which belongs to this message only.
    pInflater->rdbuf()->close();
    pSpare = std::move(pInflater);
}

void SOAPHTTP::readRequest(Kivo::Net::HTTPServerRequest& request, Deserializer& deserializer)
{
    const std::string& contentType = request.getContentType();
    if (isMultipart(contentType))
    {
        deserializer.enableMTOM(true);
        deserializer.parseContentType(contentType);
    }
    else
    {
        // The deserializer may have read a multipart request before.
        deserializer.enableMTOM(false);
    }
    static const std::string none;
    const bool inflate = request.get(CONTENT_ENCODING, none) == GZIP;
    // A body announced larger than the size limit is refused before a byte
    // of it is read (a chunked one when it passes the limit). The limit
    // applies to the message itself, so a compressed body is measured
    // while it is inflated.
    if (!inflate && !request.getChunkedTransferEncoding() &&
        request.getContentLength64() > deserializer.getMaxMessageSize())
        throw MessageTooLargeException("SOAP message exceeds the size limit");
    if (inflate)
    {
        // The deserializer's size limit applies to the inflated message.
        readGzip(request.stream(), deserializer);
    }
    else
    {
        deserializer.setup(request.stream());
    }
}

void SOAPHTTP::prepareReply(Kivo::Net::HTTPServerRequest& request, Kivo::Net::HTTPServerResponse& response,
                            Serializer& serializer, const Deserializer& deserializer, bool mtom,
                            SerializerBase::MessageType type)
{
    discard(request.stream());
    if (type == SerializerBase::MESSAGE_FAULT)
        response.setStatusAndReason(Kivo::Net::HTTPResponse::HTTP_INTERNAL_SERVER_ERROR);
    serializer.setSOAPVersion(deserializer.soapVersion());
    if (mtom && type != SerializerBase::MESSAGE_FAULT)
    {
        response.setContentType(serializer.createMTOMContentType(std::string()));
        serializer.enableMTOM(true);
    }
    else
    {
        response.setContentType(deserializer.soapVersion() == Serializer::SOAP_1_1
                                    ? Transport::CONTENT_TYPE_SOAP11
                                    : Transport::CONTENT_TYPE_SOAP12);
        serializer.enableMTOM(false);
    }
}

} // namespace SOAP
} // namespace Drovik
} // namespace Kivo
