#ifndef KIVO_NET_HTTPSERVERSESSION_H
#define KIVO_NET_HTTPSERVERSESSION_H

#include "kivo/net/httprequest.h"
#include "kivo/net/httpserverparams.h"
#include "kivo/net/httpsession.h"
#include "kivo/net/socketaddress.h"

#include "kivo/deadline.h"

#include <functional>
#include <memory>
#include <string>

namespace Kivo
{
namespace Net
{

// The server end of one HTTP connection: decides whether another request
// follows, within the server's timeouts and its limit of requests per
// connection. A request line and header must arrive within the request
// head timeout, counted from the start of the connection for the first
// request and from the first byte of a later one; between requests the
// connection waits at most the keep-alive timeout. A request body must
// come within the session timeout of the end of its head, plus a second
// for each MIN_BODY_RATE bytes of it that came. A time-out of 0 sets no
// limit. nextRequest() tells, without waiting, whether a head is there (or
// the body of a request put aside by awaitBody or awaitChunkedBody), so
// that a connection can wait for the rest without a thread.
class HTTPServerSession : public HTTPSession
{
public:
    enum RequestState
    {
        REQUEST_READY,    // a whole head is buffered (or as much as fits)
        REQUEST_AWAITED,  // more input is needed, within awaitTime()
        NO_MORE_REQUESTS, // the connection ends: closed, timed out or done
    };

    // Keep-alive as the parameters allow; the socket receives with the
    // parameters' timeout.
    HTTPServerSession(const StreamSocket& socket, HTTPServerParams::Ptr pParams);
    ~HTTPServerSession() override;

    // How to tell whether other connections wait for a worker: while they
    // do, a client that takes none of an answer for the give-way timeout
    // loses its connection before the send timeout, so that clients that
    // stop reading cannot hold every worker.
    void giveWayWhen(std::function<bool()> othersWaiting);

    // Reads the request head straight from the buffer when all of it is
    // there, as HTTPRequest::read() would through a header stream on this
    // session (the same errors included); false, with nothing read, when the
    // head must be read through a stream.
    bool readRequestHead(HTTPRequest& request);

    // Ends the deadline of the request head, once it has been read; its
    // body's deadline begins, unless the head says that no body follows.
    void requestHeadReceived(bool bodyFollows = true);

    // The slowest a request body may come, after the session timeout, in
    // bytes a second.
    static constexpr int MIN_BODY_RATE = 1000;
    // The most of a body, in bytes as they come (a chunked body's framing
    // included), that awaitBody and awaitChunkedBody keep in memory.
    static constexpr Int64 MAX_AWAITED_BODY = 1 << 20;
    // For a request whose Content-Length body has not all come: keeps its
    // head, and what there is of the body, so that the rest can be awaited
    // like a head (nextRequest), without a thread; readRequestHead then
    // gives the head again, and the body is read from memory. False, with
    // nothing kept, for a body longer than MAX_AWAITED_BODY, or all there.
    bool awaitBody(const HTTPRequest& head, Int64 length);
    // The same for a chunked body, whose length is known only once it has
    // come: it is awaited until its framing says it ended, or until
    // MAX_AWAITED_BODY bytes of it are kept; a worker then reads the rest
    // through the body stream, under the same deadline. What came behind
    // the body goes back to the buffer for the next request. False, with
    // nothing kept, for a body that is all there, or whose framing is
    // malformed (the body stream tells).
    bool awaitChunkedBody(const HTTPRequest& head);

    // Takes what input is there, without waiting, and tells whether the next
    // request can be read: the first within the head timeout, later ones
    // only while keep-alive is on and the request limit is not reached.
    // Right after an answer only what is buffered counts (the client is
    // seldom that quick, and a wait finds out cheaper than a look); with
    // inputSignalled, a wait has just said that input is there.
    RequestState nextRequest(bool inputSignalled = false);
    // While a request is awaited: how long input may still take to come
    // (at least a microsecond); 0 when there is no limit.
    Timespan awaitTime() const;
    // While a request is awaited: when the wait for it (or for its body)
    // ends; Deadline::never() without a limit.
    Deadline awaitDeadline() const;
    // When the body of the request being read must have come, as far as it
    // came now: the session timeout after the end of its head, plus a
    // second for each MIN_BODY_RATE bytes that came since.
    Deadline bodyDeadline() const;
    // For a connection that waits on its own thread: whether input comes
    // before the wait that nextRequest began ends.
    bool waitForInput();

    // Whether a request arrives, waiting for it as nextRequest() allows.
    bool hasMoreRequests();
    // Whether the request limit allows a further request after this one,
    // and no answer failed to go out.
    bool canKeepAlive() const;

    // The addresses of the connection, asked of the system once.
    SocketAddress clientAddress();
    SocketAddress serverAddress();

protected:
    // While a head is awaited: waits for input until the head's deadline;
    // TimeoutException when none comes. While a body is read: past its
    // deadline, TimeoutException unless input is there.
    void beforeReceive() override;
    // A body that awaitBody or awaitChunkedBody kept first, then the
    // socket's input.
    int readUnbuffered(char* buffer, int length) override;
    // Sends within the send timeout (TimeoutException when the client takes
    // nothing for that long), or less while others wait for a worker.
    int write(const char* buffer, std::streamsize length) override;

private:
    // Writes a small answer straight through the session.
    friend class HTTPServerResponseImpl;

    struct RequestWait;

    // Whether input comes before the deadline.
    bool inputBefore(Deadline deadline);
    // Keeps the head of a request whose body is awaited.
    void keepAwaitedHead(const HTTPRequest& head);
    // Takes what has come of an awaited body, without waiting.
    RequestState receiveAwaitedBody();
    // How much more of an awaited body to take in one receive; 0 once the
    // body is there, or once a worker is to read the rest.
    std::size_t awaitedBodyStep() const;
    // Gives what is left unread of a kept body back to the buffer, where
    // the next request's head is looked for; false when it does not fit.
    bool giveBackKeptBody();

    bool _firstRequest;
    // Between nextRequest() calls that wait for the same request.
    bool _awaiting;
    Timespan _keepAliveTimeout;
    // Requests still allowed; negative after the first request means no
    // limit.
    int _maxKeepAliveRequests;
    Timespan _requestHeadTimeout;
    Timespan _sendTimeout;
    Timespan _giveWayTimeout;
    // The deadlines of the wait for a request and a body awaited without a
    // thread (net/src/httpserverrequestwait.h).
    std::unique_ptr<RequestWait> _pWait;
    std::function<bool()> _othersWaiting;
    SocketAddress _clientAddress;
    SocketAddress _serverAddress;
    bool _addressesKnown;
    bool _sendFailed;
};

} // namespace Net
} // namespace Kivo

#endif
