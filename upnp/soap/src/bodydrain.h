#ifndef KIVO_UPNP_SOAP_BODYDRAIN_H
#define KIVO_UPNP_SOAP_BODYDRAIN_H

#include "kivo/drovik/serializerbase.h"
#include "kivo/net/httpserverrequest.h"
#include "kivo/net/httpserverresponse.h"

#include <cstddef>
#include <istream>

namespace Kivo
{
namespace UPnP
{
namespace SOAP
{

// Bodies that are read only to be dropped come from peers: read at most
// limit bytes of one (8192 at a time). False when more was left, so the
// caller gives up the connection instead of reading on.
inline bool drainBody(std::istream& in, std::size_t limit)
{
    char buffer[8192];
    std::size_t total = 0;
    while (in && total <= limit)
    {
        in.read(buffer, sizeof(buffer));
        total += static_cast<std::size_t>(in.gcount());
    }
    return total <= limit && !in.bad() && in.eof();
}

// What the server transport does before a reply: the rest of the request
// body is read (a client that sends more than limit bytes loses the
// connection after this response), and a fault gets status 500.
inline void prepareReply(Kivo::Net::HTTPServerRequest& request, Kivo::Net::HTTPServerResponse& response,
                         Kivo::Drovik::SerializerBase::MessageType type, std::size_t limit)
{
    if (!drainBody(request.stream(), limit))
        response.setKeepAlive(false);
    if (type == Kivo::Drovik::SerializerBase::MESSAGE_FAULT)
        response.setStatusAndReason(Kivo::Net::HTTPResponse::HTTP_INTERNAL_SERVER_ERROR);
}

} // namespace SOAP
} // namespace UPnP
} // namespace Kivo

#endif
