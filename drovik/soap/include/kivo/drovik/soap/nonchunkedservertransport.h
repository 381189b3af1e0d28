#ifndef KIVO_DROVIK_SOAP_NONCHUNKEDSERVERTRANSPORT_H
#define KIVO_DROVIK_SOAP_NONCHUNKEDSERVERTRANSPORT_H

#include "kivo/drovik/servertransport.h"
#include "kivo/drovik/soap/deserializer.h"
#include "kivo/drovik/soap/serializer.h"

#include <sstream>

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

// One SOAP exchange whose reply is held in memory and sent with its
// content length (for HTTP/1.0 clients or with chunked encoding off). The
// reply uses the SOAP version of the request.
class NonChunkedServerTransport : public Kivo::Drovik::ServerTransport
{
public:
    NonChunkedServerTransport(Kivo::Net::HTTPServerRequest& request, Kivo::Net::HTTPServerResponse& response,
                              bool mtom);
    ~NonChunkedServerTransport() override;

    Kivo::Drovik::Deserializer& beginRequest() override;
    Kivo::Drovik::Serializer& sendReply(SerializerBase::MessageType messageType) override;
    // Sends the buffered reply, or an empty response for a one-way request.
    void endRequest() override;

private:
    Kivo::Net::HTTPServerRequest& _request;
    Kivo::Net::HTTPServerResponse& _response;
    bool _mtom;
    Serializer _serializer;
    Deserializer _deserializer;
    std::stringstream _replyStream;
};

} // namespace SOAP
} // namespace Drovik
} // namespace Kivo

#endif
