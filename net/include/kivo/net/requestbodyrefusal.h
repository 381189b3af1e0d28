#ifndef KIVO_NET_REQUESTBODYREFUSAL_H
#define KIVO_NET_REQUESTBODYREFUSAL_H

#include "kivo/net/httpresponse.h"

namespace Kivo
{
namespace Net
{

class HTTPServerResponse;

// Answers a request whose body a handler refuses to read (one over a size
// limit gets 413, say): the status with its reason and an empty body, and
// Connection "Close", since what is left of the body cannot be told from a
// next request.
void refuseRequestBody(HTTPServerResponse& response, HTTPResponse::HTTPStatus status);

} // namespace Net
} // namespace Kivo

#endif
