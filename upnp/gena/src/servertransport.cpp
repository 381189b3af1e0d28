/*
 * Feeds the body of a request to a deserializer and gives replies a serializer whose output is
 * discarded.
 */
#include "servertransport.h"

#include "kivo/net/httpserverrequest.h"
#include "kivo/net/httpserverresponse.h"

namespace Kivo
{
namespace UPnP
{
namespace GENA
{

ServerTransport::ServerTransport(Kivo::Net::HTTPServerRequest& request,
                                 Kivo::Net::HTTPServerResponse& response)
    : _request(request), _response(response)
{
    // Done in the body because _nullStream is declared last, so it is constructed after the
    // serializer.
    _serializer.setup(_nullStream);
    _deserializer.setup(_request.stream());
}

ServerTransport::~ServerTransport() = default;

Deserializer& ServerTransport::beginRequest()
{
    // The same deserializer each time, so handleNotify's repeated calls carry on where popProperty
    // left off.
    return _deserializer;
}

Kivo::Drovik::Serializer& ServerTransport::sendReply(Kivo::Drovik::SerializerBase::MessageType)
{
    return _serializer;
}

void ServerTransport::endRequest() {}

} // namespace GENA
} // namespace UPnP
} // namespace Kivo
