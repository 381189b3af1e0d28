#ifndef KIVO_NET_HTTPSERVERSESSION_H
#define KIVO_NET_HTTPSERVERSESSION_H

#include "kivo/net/httpserverparams.h"
#include "kivo/net/httpsession.h"
#include "kivo/net/socketaddress.h"

namespace Kivo
{
namespace Net
{

// The server end of one HTTP connection: decides whether another request
// follows, within the server's timeouts and its limit of requests per
// connection.
class HTTPServerSession : public HTTPSession
{
public:
    // Keep-alive as the parameters allow; the socket receives with the
    // parameters' timeout.
    HTTPServerSession(const StreamSocket& socket, HTTPServerParams::Ptr pParams);
    ~HTTPServerSession() override;

    // Whether a request arrives: the first within the timeout, later ones
    // only while keep-alive is on and the request limit not reached, and
    // then within the keep-alive timeout (at once when one is buffered).
    bool hasMoreRequests();
    // Whether the request limit allows a further request after this one.
    bool canKeepAlive() const;

    SocketAddress clientAddress();
    SocketAddress serverAddress();

private:
    bool _firstRequest;
    Timespan _keepAliveTimeout;
    // Requests still allowed; negative after the first request means no
    // limit.
    int _maxKeepAliveRequests;
};

} // namespace Net
} // namespace Kivo

#endif
