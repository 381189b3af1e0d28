#ifndef KIVO_DROVIK_SOAP_HTTPSERVERTRANSPORT_H
#define KIVO_DROVIK_SOAP_HTTPSERVERTRANSPORT_H

#include "kivo/drovik/servertransport.h"
#include "kivo/drovik/soap/deserializer.h"
#include "kivo/drovik/soap/serializer.h"

#include <cstddef>
#include <memory>

namespace Kivo
{
namespace Net
{
class HTTPServerRequest;
class HTTPServerResponse;
} // namespace Net

namespace Drovik
{
namespace SOAP
{

// One SOAP exchange over HTTP. The reply uses the SOAP version of the
// request. A chunked reply streams straight into the connection,
// gzip-compressed when compression is enabled and accepted by the client
// and the reply reaches compressionMinimum bytes (a shorter one leaves
// uncompressed, with its length); otherwise the reply is held in memory
// and sent with its content length (for HTTP/1.0 clients or with chunked
// encoding off).
class HTTPServerTransport : public Kivo::Drovik::ServerTransport
{
public:
    HTTPServerTransport(Kivo::Net::HTTPServerRequest& request, Kivo::Net::HTTPServerResponse& response,
                        bool chunked, bool compression, bool mtom,
                        std::size_t compressionMinimum = DEFAULT_COMPRESSION_MINIMUM);

    // Replies shorter than this are not compressed unless set otherwise.
    static const std::size_t DEFAULT_COMPRESSION_MINIMUM = 1024;
    // Completes a compressed reply body.
    ~HTTPServerTransport() override;

    Kivo::Drovik::Deserializer& beginRequest() override;
    Kivo::Drovik::Serializer& sendReply(SerializerBase::MessageType messageType) override;
    // Sends a held reply, or an empty response when no reply was begun (a
    // one-way request).
    void endRequest() override;

private:
    // The serializer, deserializer, reply buffer and gzip streams of an
    // exchange. A thread keeps those of its last exchange for the next one,
    // with its XML parser, zlib states and buffers, instead of building them
    // per request.
    struct Codec;
    static std::unique_ptr<Codec>& spareCodec();
    static std::unique_ptr<Codec> takeCodec();
    static void returnCodec(std::unique_ptr<Codec> pCodec);

    Kivo::Net::HTTPServerRequest& _request;
    Kivo::Net::HTTPServerResponse& _response;
    std::unique_ptr<Codec> _pCodec;
    Serializer& _serializer;
    Deserializer& _deserializer;
    bool _chunked;
    bool _compression;
    bool _mtom;
    bool _replySent;
    const std::size_t _compressionMinimum;
};

} // namespace SOAP
} // namespace Drovik
} // namespace Kivo

#endif
