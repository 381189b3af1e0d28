#ifndef KIVO_NET_HTTPREQUESTHANDLER_H
#define KIVO_NET_HTTPREQUESTHANDLER_H

namespace Kivo
{
namespace Net
{

class HTTPServerRequest;
class HTTPServerResponse;

// Answers one request. The handler factory makes a handler per request; the
// connection deletes it once handleRequest has returned or thrown.
class HTTPRequestHandler
{
public:
    virtual ~HTTPRequestHandler();

    // Reads the body from the request's stream and answers through the
    // response. A response the handler did not send goes out as the handler
    // left it, with an empty body. An exception before anything was sent is
    // answered with 500 (400 for a MessageException, which a chunked body
    // that cannot be framed raises) and ends the connection.
    virtual void handleRequest(HTTPServerRequest& request, HTTPServerResponse& response) = 0;

protected:
    HTTPRequestHandler();

private:
    HTTPRequestHandler(const HTTPRequestHandler&) = delete;
    HTTPRequestHandler& operator=(const HTTPRequestHandler&) = delete;
};

} // namespace Net
} // namespace Kivo

#endif
