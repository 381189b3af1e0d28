/*
 * Sends an empty response with the given status.
 */
#include "kivo/net/requestbodyrefusal.h"

#include "kivo/net/httpserverresponse.h"

namespace Kivo
{
namespace Net
{

void refuseRequestBody(HTTPServerResponse& response, HTTPResponse::HTTPStatus status)
{
    response.setStatusAndReason(status);
    // Body bytes left unread could otherwise be parsed as the next request.
    response.setKeepAlive(false);
    response.setContentLength(0);
    response.send();
}

} // namespace Net
} // namespace Kivo
