#ifndef KIVO_DROVIK_SOAP_SOAPHTTP_H
#define KIVO_DROVIK_SOAP_SOAPHTTP_H

#include "kivo/drovik/serializerbase.h"

#include <istream>
#include <string>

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

class Serializer;
class Deserializer;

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
