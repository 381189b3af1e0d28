#ifndef KIVO_DROVIK_SOAP_SOAPHTTP_H
#define KIVO_DROVIK_SOAP_SOAPHTTP_H

#include "kivo/drovik/serializerbase.h"

#include <istream>
#include <memory>
#include <ostream>
#include <string>

namespace Kivo
{

class DeflatingOutputStream;

namespace Net
{
class HTTPServerRequest;
class HTTPServerResponse;
} // namespace Net

namespace Drovik
{
namespace SOAP
{

class Serializer;
class Deserializer;

// Writes gzip bodies (compression level 1) one after another on one zlib
// state, set up with the first: a new deflate state for each short message
// would cost more than compressing it.
class GzipWriter
{
public:
    GzipWriter();
    ~GzipWriter();

    // Begins a gzip body into body and returns the stream that takes the
    // message.
    std::ostream& begin(std::ostream& body);
    // Ends the body begun last with the gzip trailer; then nothing more goes
    // into it. Does nothing when no body is open.
    void end();

private:
    std::unique_ptr<Kivo::DeflatingOutputStream> _pStream;
    bool _open = false;
};

// What the client and server sides share on the HTTP level.
struct SOAPHTTP
{
    static const std::string CONTENT_ENCODING;
    static const std::string GZIP;

    // Whether the content type announces an MTOM package ("Multipart/Related"
    // in any case).
    static bool isMultipart(const std::string& contentType);
    // Reads the stream to its end and drops what it reads.
    static void discard(std::istream& in);

    // Parses a gzip-encoded body with the deserializer. The zlib state
    // and buffers for it are set up once a thread and kept: a new state for
    // each short message would cost more than inflating it.
    static void readGzip(std::istream& body, Deserializer& deserializer);
    // Parses the request body (inflated when gzip-encoded, as an MTOM
    // package when announced) with the deserializer.
    static void readRequest(Kivo::Net::HTTPServerRequest& request, Deserializer& deserializer);
    // Drains the request, and readies the response head and the serializer
    // for a reply of the request's SOAP version: status 500 for a fault,
    // the content type, and MTOM for replies when mtom is set.
    static void prepareReply(Kivo::Net::HTTPServerRequest& request, Kivo::Net::HTTPServerResponse& response,
                             Serializer& serializer, const Deserializer& deserializer, bool mtom,
                             SerializerBase::MessageType type);
};

} // namespace SOAP
} // namespace Drovik
} // namespace Kivo

#endif
