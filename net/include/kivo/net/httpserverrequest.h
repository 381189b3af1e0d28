#ifndef KIVO_NET_HTTPSERVERREQUEST_H
#define KIVO_NET_HTTPSERVERREQUEST_H

#include "kivo/net/httprequest.h"

#include <istream>

namespace Kivo
{
namespace Net
{

class HTTPServerParams;
class HTTPServerResponse;
class SocketAddress;

// A request as a handler sees it: the head, a stream over its body and
// where it came from.
class HTTPServerRequest : public HTTPRequest
{
public:
    ~HTTPServerRequest() override;

    // The body: chunked, of the given Content-Length, empty for GET and HEAD
    // without either, else up to the end of the client's sending side.
    virtual std::istream& stream() = 0;
    // Whether the client waits for "100 Continue" before sending the body.
    virtual bool expectContinue() const = 0;
    virtual const SocketAddress& clientAddress() const = 0;
    virtual const SocketAddress& serverAddress() const = 0;
    virtual const HTTPServerParams& serverParams() const = 0;
    // The response that answers this request.
    virtual HTTPServerResponse& response() const = 0;

protected:
    HTTPServerRequest();
};

} // namespace Net
} // namespace Kivo

#endif
