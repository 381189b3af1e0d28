/*
 * Serves one SOAP request over HTTP and holds the whole reply in a seekable stream, because its
 * length has to be known before the head is sent. The calls go beginRequest, sendReply,
 * endRequest; without sendReply the body is empty.
 */
#include "kivo/drovik/soap/nonchunkedservertransport.h"

#include "soaphttp.h"

#include "kivo/net/httpserverrequest.h"
#include "kivo/net/httpserverresponse.h"
#include "kivo/streamcopier.h"

namespace Kivo
{
namespace Drovik
{
namespace SOAP
{

NonChunkedServerTransport::NonChunkedServerTransport(Kivo::Net::HTTPServerRequest& request,
                                                     Kivo::Net::HTTPServerResponse& response, bool mtom)
    : _request(request), _response(response), _mtom(mtom), _serializer(false)
{
}

NonChunkedServerTransport::~NonChunkedServerTransport() = default;

Kivo::Drovik::Deserializer& NonChunkedServerTransport::beginRequest()
{
    SOAPHTTP::readRequest(_request, _deserializer);
    return _deserializer;
}

Kivo::Drovik::Serializer& NonChunkedServerTransport::sendReply(SerializerBase::MessageType messageType)
{
    SOAPHTTP::prepareReply(_request, _response, _serializer, _deserializer, _mtom, messageType);
    _serializer.setup(_replyStream);
    return _serializer;
}

void NonChunkedServerTransport::endRequest()
{
    _replyStream.seekp(0, std::ios::end);
    const std::streampos length = _replyStream.tellp();
    // A position of 0 or -1, as on a stream nothing was written to, gives length 0. The length is
    // set before send, which starts the reply.
    _response.setContentLength(length > 0 ? static_cast<std::streamsize>(length) : 0);
    std::ostream& body = _response.send();
    _replyStream.seekg(0);
    Kivo::StreamCopier::copyStream(_replyStream, body, 8192);
}

} // namespace SOAP
} // namespace Drovik
} // namespace Kivo
