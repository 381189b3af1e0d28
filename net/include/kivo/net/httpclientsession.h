#ifndef KIVO_NET_HTTPCLIENTSESSION_H
#define KIVO_NET_HTTPCLIENTSESSION_H

#include "kivo/monotonicclock.h"
#include "kivo/net/httpsession.h"
#include "kivo/timespan.h"
#include "kivo/types.h"

#include <istream>
#include <memory>
#include <ostream>
#include <string>

namespace Kivo
{
namespace Net
{

class HTTPRequest;
class HTTPResponse;
class SocketAddress;

// The client end of one HTTP connection, to an origin server or through an
// HTTP proxy. One exchange at a time: sendRequest() hands out the stream for
// the request body, receiveResponse() reads the response head and hands out
// the stream for the response body. The session opens, keeps and re-opens
// its connection by itself: with keep-alive off every request gets a fresh
// connection; with it on, a connection is re-opened when the server did not
// confirm persistence or after the keep-alive timeout of idleness, and the
// first write of an exchange on a kept connection that the server closed
// meanwhile reconnects once and tries again. A kept connection is looked at
// before it is used again: one that the server closed while idle is
// re-opened, and an idempotent request without a body whose reused
// connection fails before any byte of the answer goes again, once, on a new
// one (RFC 9112 section 9.3.1).
//
// The body streams belong to the session: the request stream lives until
// receiveResponse(), the response stream until the next sendRequest().
class HTTPClientSession : public HTTPSession
{
public:
    enum
    {
        HTTP_PORT = 80,
        DEFAULT_KEEP_ALIVE_TIMEOUT_SECONDS = 8
    };

    // The most interim (1xx) responses skipped before the final one.
    enum
    {
        MAX_INTERIM_RESPONSES = 32
    };

    // Bounds of reading away a response body the caller left unfinished.
    enum
    {
        MAX_DRAIN_LENGTH = 65536,
        DRAIN_TIMEOUT_SECONDS = 1
    };

    // No host, port 80.
    HTTPClientSession();
    // Uses an already connected socket.
    explicit HTTPClientSession(const StreamSocket& socket);
    explicit HTTPClientSession(const SocketAddress& address);
    HTTPClientSession(const std::string& host, UInt16 port = HTTP_PORT);
    ~HTTPClientSession() override;

    // The setters of host, port and proxy throw IllegalStateException while
    // the session is connected.
    void setHost(const std::string& host);
    const std::string& getHost() const;
    void setPort(UInt16 port);
    UInt16 getPort() const;
    void setProxy(const std::string& host, UInt16 port = HTTP_PORT);
    void setProxyHost(const std::string& host);
    void setProxyPort(UInt16 port);
    const std::string& getProxyHost() const;
    UInt16 getProxyPort() const;

    // Basic credentials for the proxy; an empty user name sends none.
    void setProxyCredentials(const std::string& username, const std::string& password);
    void setProxyUsername(const std::string& username);
    const std::string& getProxyUsername() const;
    void setProxyPassword(const std::string& password);
    const std::string& getProxyPassword() const;

    // The longest idle time of a kept connection; 0 sets no limit.
    void setKeepAliveTimeout(const Timespan& timeout);
    const Timespan& getKeepAliveTimeout() const;

    // Closes the connection; the next request connects anew.
    void reset();

    // Completes the request head (Host, Connection, the proxy's absolute
    // URI and credentials), connects when needed, sends the head and returns
    // the stream for the body. The rest of a kept-alive response body the
    // caller did not read is read away first; when it is longer or slower
    // than the drain bounds, or malformed, the connection is opened anew
    // instead. A body that ends with the connection always is. A chunked
    // request gets a chunked stream, one
    // with Content-Length a stream of that length, any other request but PUT
    // and POST a stream that takes no body, and PUT and POST without either
    // a stream that ends with the connection. A negative Content-Length
    // throws MessageException. Any failure closes the connection.
    virtual std::ostream& sendRequest(HTTPRequest& request);

    // Ends the request body, reads the response head (skipping interim 1xx
    // responses but 101, at most MAX_INTERIM_RESPONSES of them and within
    // the session's timeout, else MessageException or TimeoutException)
    // and returns the stream for the body; valid until the next
    // sendRequest(). A malformed head throws the network exception that cut
    // it short when there is one, else MessageException; a negative or
    // unreadable Content-Length throws MessageException. Any failure closes
    // the connection.
    virtual std::istream& receiveResponse(HTTPResponse& response);

    virtual bool secure() const;

protected:
    // Sends with one reconnect and retry when this is the first write of an
    // exchange on a kept connection.
    int write(const char* buffer, std::streamsize length) override;

    // "http://" host ":" port, the prefix of request URIs sent to a proxy.
    virtual std::string proxyRequestPrefix() const;
    // Whether the connection must be re-opened before the next request.
    virtual bool mustReconnect() const;
    virtual void proxyAuthenticate(HTTPRequest& request);
    // Adds Basic proxy credentials when a proxy user name is set.
    void proxyAuthenticateImpl(HTTPRequest& request);

    // Connects to the proxy when one is set, else to host and port.
    void reconnect();

    // A socket connected through the proxy's CONNECT tunnel to host and
    // port; HTTPException "Cannot establish proxy connection" with the
    // proxy's reason phrase when the proxy refuses.
    StreamSocket proxyConnect();
    // Makes the tunnel this session's connection.
    void proxyTunnel();

    // The session takes the stream over.
    void setRequestStream(std::ostream* pRequestStream);
    void setResponseStream(std::istream* pResponseStream);
    void deleteRequestStream();
    void deleteResponseStream();

private:
    class HeadBuffer;
    struct KeptStreams;

    // Whether a request of the method may be repeated (RFC 9110 section
    // 9.2.2).
    static bool isIdempotent(const std::string& method);
    // Whether the kept connection can carry the next request: the server
    // has not closed it, and sent nothing, since the last exchange.
    bool idleConnectionUsable();
    // Sends the last request head again on a new connection.
    void resendHead();
    // Picks and records the stream for the request body and hands it the
    // head, which leaves with the body's first bytes.
    void openRequestStream(const HTTPRequest& request);
    // The request's head as text, in the session's head buffer.
    const std::string& formattedHead(const HTTPRequest& request);
    // Reads the response head from the session's buffer, receiving once
    // into an empty one; false, with nothing read, when the head is not all
    // there.
    bool readResponseHead(HTTPResponse& response);
    // Picks and records the stream for the response body.
    void openResponseStream(const HTTPResponse& response);
    // Reads away what is left of the response body, at most MAX_DRAIN_LENGTH
    // bytes for at most DRAIN_TIMEOUT_SECONDS; whether its end was reached
    // cleanly, so that the connection can carry the next exchange.
    bool drainResponseStream();
    // The session's own stream of the kind for the next body, made with
    // args or, when one is kept, reopened with them.
    KeptStreams& keptStreams();
    template <class Stream, class... Args>
    Stream& keptStream(std::unique_ptr<Stream>& pKept, const Args&... args);

    std::string _host;
    UInt16 _port;
    std::string _proxyHost;
    UInt16 _proxyPort;
    std::string _proxyUsername;
    std::string _proxyPassword;
    Timespan _keepAliveTimeout;
    // Monotonic, in microseconds: when the last request was sent (or the
    // session made), from which the keep-alive timeout counts.
    MonotonicClock::TimeVal _lastRequest = MonotonicClock::now();
    bool _reconnect;
    bool _mustReconnect;
    bool _expectResponseBody;
    // The last request went as a head alone, which the head buffer still
    // holds; and it may be sent again when its reused connection fails
    // before any byte of the answer.
    bool _headOnly = false;
    // Whether the last request was sent with keep-alive.
    bool _sentKeepAlive = false;
    bool _resendable = false;
    // The body streams of the exchange: the session's own, kept for the
    // next body of their kind, or one handed over, which the session owns.
    std::ostream* _pRequestStream = nullptr;
    std::istream* _pResponseStream = nullptr;
    std::unique_ptr<std::ostream> _pOwnedRequestStream;
    std::unique_ptr<std::istream> _pOwnedResponseStream;
    std::unique_ptr<KeptStreams> _pKeptStreams;
    // Where a request head sent with a known length is written first.
    std::unique_ptr<HeadBuffer> _pHeadBuffer;
};

} // namespace Net
} // namespace Kivo

#endif
