#ifndef KIVO_NET_HTTPREQUESTHEADCHECK_H
#define KIVO_NET_HTTPREQUESTHEADCHECK_H

#include "kivo/net/httprequest.h"
#include "kivo/net/httpresponse.h"

namespace Kivo
{
namespace Net
{

// How a head that passes frames its body, set by the check when it passes:
// chunked, or with the length of its Content-Length (0 without one).
struct RequestFraming
{
    bool chunked = false;
    Int64 length = 0;
};

// Whether a server can take a request head read from a client as it frames
// itself: HTTP_OK, or the status to answer before closing the connection.
// A head that another parser on the way (a proxy, say) could read with a
// different body length is refused: two differing lengths, a length that is
// not plain digits, a transfer coding other than a single "chunked", or
// both a coding and a length; so are a field name with blanks (its field
// would be ignored here but not there), a NUL in a value, an HTTP/1.1
// request without exactly one Host, and (with 505) a major version other
// than 1.
HTTPResponse::HTTPStatus checkRequestHead(const HTTPRequest& request, RequestFraming& framing);

} // namespace Net
} // namespace Kivo

#endif
