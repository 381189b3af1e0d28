#ifndef KIVO_NET_HTTPSERVERSESSION_H
#define KIVO_NET_HTTPSERVERSESSION_H

#include "kivo/net/httpserverparams.h"
#include "kivo/net/httpsession.h"
#include "kivo/net/socketaddress.h"
#include "kivo/timestamp.h"

#include <functional>

namespace Kivo
{
namespace Net
{

// The server end of one HTTP connection: decides whether another request
// follows, within the server's timeouts and its limit of requests per
// connection. A request line and header must arrive within the request
// head timeout. While other connections wait for a worker (as told by
// giveWayWhen), the connection does not keep its worker for nothing: it is
// not kept alive after the current request, and one idle between requests
// ends at once. A request that has begun (or a new connection's first one)
// is waited for within the head deadline: clients slow to send what they
// have are not cut short.
class HTTPServerSession : public HTTPSession
{
public:
    // Keep-alive as the parameters allow; the socket receives with the
    // parameters' timeout.
    HTTPServerSession(const StreamSocket& socket, HTTPServerParams::Ptr pParams);
    ~HTTPServerSession() override;

    // How to tell whether other connections wait for a worker.
    void giveWayWhen(std::function<bool()> othersWaiting);
    // Ends the deadline of the request head, once it has been read.
    void requestHeadReceived();

    // Whether a request arrives: the first within the timeout, later ones
    // only while keep-alive is on and the request limit not reached, and
    // then within the keep-alive timeout (at once when one is buffered).
    bool hasMoreRequests();
    // Whether the request limit allows a further request after this one,
    // and no other connection is waiting for a worker.
    bool canKeepAlive() const;

    SocketAddress clientAddress();
    SocketAddress serverAddress();

protected:
    // While a head is awaited: waits for input until the head's deadline;
    // TimeoutException when none comes.
    void beforeReceive() override;
    // Waits at most the send timeout for the client to take data;
    // TimeoutException when it does not.
    void beforeSend() override;

private:
    // Starts the deadline of a request head.
    void beginRequestHead();
    // Whether input arrives within timeout; given up at once when others
    // wait for a worker and none is there.
    bool awaitInputGivingWay(const Timespan& timeout);
    bool othersWaiting() const;

    bool _firstRequest;
    Timespan _keepAliveTimeout;
    // Requests still allowed; negative after the first request means no
    // limit.
    int _maxKeepAliveRequests;
    Timespan _requestHeadTimeout;
    Timespan _sendTimeout;
    // Monotonic, in microseconds; 0 while no head is awaited.
    Timestamp::TimeVal _headDeadline;
    std::function<bool()> _othersWaiting;
};

} // namespace Net
} // namespace Kivo

#endif
