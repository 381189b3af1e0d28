#ifndef KIVO_NET_HTTPCLIENTSESSION_H
#define KIVO_NET_HTTPCLIENTSESSION_H

#include "kivo/net/httpsession.h"
#include "kivo/timestamp.h"
#include "kivo/types.h"

#include <istream>
#include <ostream>
#include <string>

namespace Kivo
{
namespace Net
{

class HTTPRequest;
class HTTPResponse;
class SocketAddress;

// The client end of an HTTP connection to an origin server or through a
// proxy: one request at a time, with a stream for its body and one for the
// body of its response. It opens, keeps and re-opens the connection itself:
// without keep-alive each request gets a fresh connection; with it, a
// connection is re-opened when the server declined to keep it or it has
// been idle for the keep-alive timeout, and the first write of a request on
// a kept connection that the server has closed meanwhile is retried once on
// a new one.
class HTTPClientSession : public HTTPSession
{
public:
    HTTPClientSession();
    // Uses the connected socket for the first request.
    explicit HTTPClientSession(const StreamSocket& socket);
    explicit HTTPClientSession(const SocketAddress& address);
    HTTPClientSession(const std::string& host, UInt16 port = 80);
    ~HTTPClientSession() override;

    // The setters of host, port and proxy throw IllegalStateException while
    // connected and change nothing then.
    void setHost(const std::string& host);
    const std::string& getHost() const;
    void setPort(UInt16 port);
    UInt16 getPort() const;
    void setProxy(const std::string& host, UInt16 port = 80);
    void setProxyHost(const std::string& host);
    void setProxyPort(UInt16 port);
    const std::string& getProxyHost() const;
    UInt16 getProxyPort() const;

    // Basic credentials for the proxy, sent when the user name is not empty.
    void setProxyCredentials(const std::string& username, const std::string& password);
    void setProxyUsername(const std::string& username);
    const std::string& getProxyUsername() const;
    void setProxyPassword(const std::string& password);
    const std::string& getProxyPassword() const;

    // How long a kept connection may stay idle; 8 seconds unless set.
    void setKeepAliveTimeout(const Timespan& timeout);
    const Timespan& getKeepAliveTimeout() const;

    // Closes the connection; the next request opens a new one.
    void reset();

    // Completes the head (Host, Connection, the proxy's absolute URI),
    // connects when needed, sends the head and returns the stream for the
    // body, valid until receiveResponse. The head leaves with the body, or at
    // receiveResponse at the latest.
    virtual std::ostream& sendRequest(HTTPRequest& request);
    // Ends the request, reads the response head (skipping 100 Continue) and
    // returns the stream for the body, valid until the next sendRequest. A
    // failure closes the connection; a malformed head cut short by a socket
    // failure reports that failure.
    virtual std::istream& receiveResponse(HTTPResponse& response);
    virtual bool secure() const;

protected:
    // A failed first write of an exchange on a kept connection reconnects
    // and writes once more.
    int write(const char* buffer, std::streamsize length) override;
    // "http://", host, ":" and port, put before the URI of a proxied request.
    virtual std::string proxyRequestPrefix() const;
    // Whether the connection must be re-opened before the next request.
    virtual bool mustReconnect() const;
    virtual void proxyAuthenticate(HTTPRequest& request);
    void proxyAuthenticateImpl(HTTPRequest& request);
    // Connects to the proxy when one is set, else to host and port.
    void reconnect();
    // A socket connected through the proxy to host and port (CONNECT);
    // HTTPException when the proxy refuses.
    StreamSocket proxyConnect();
    void proxyTunnel();

    void setRequestStream(std::ostream* pRequestStream);
    void setResponseStream(std::istream* pResponseStream);
    void deleteRequestStream();
    void deleteResponseStream();

private:
    void checkNotConnected(const char* message) const;
    // Whether the kept connection has input waiting before a request:
    // the server closed it while it was idle.
    bool closedByPeer();
    // Chooses the stream for the request body and writes the head into it.
    std::ostream* createRequestStream(HTTPRequest& request);
    std::istream* createResponseStream(const HTTPResponse& response);

    std::string _host;
    UInt16 _port;
    std::string _proxyHost;
    UInt16 _proxyPort;
    std::string _proxyUsername;
    std::string _proxyPassword;
    Timespan _keepAliveTimeout;
    Timestamp _lastRequest;
    bool _reconnect;
    bool _mustReconnect;
    bool _expectResponseBody;
    std::ostream* _pRequestStream;
    std::istream* _pResponseStream;
};

} // namespace Net
} // namespace Kivo

#endif
