#include "kivo/net/httpclientsession.h"

#include "httpbodylength.h"
#include "kivo/bugcheck.h"
#include "kivo/countingstream.h"
#include "kivo/net/httpbasiccredentials.h"
#include "kivo/net/httpchunkedstream.h"
#include "kivo/net/httpfixedlengthstream.h"
#include "kivo/net/httpheaderstream.h"
#include "kivo/net/httprequest.h"
#include "kivo/net/httpresponse.h"
#include "kivo/net/httpstream.h"
#include "kivo/net/netexception.h"
#include "kivo/net/socketaddress.h"
#include "kivo/numberformatter.h"

namespace Kivo
{
namespace Net
{

namespace
{

const UInt16 HTTP_PORT = 80;
const Timespan DEFAULT_KEEP_ALIVE_TIMEOUT(8, 0);
const std::string PROXY_CONNECTION = "Proxy-Connection";
const std::string PROXY_CONNECTION_KEEP_ALIVE = "keep-alive";

} // namespace

HTTPClientSession::HTTPClientSession()
    : _port(HTTP_PORT), _proxyPort(HTTP_PORT), _keepAliveTimeout(DEFAULT_KEEP_ALIVE_TIMEOUT),
      _reconnect(false), _mustReconnect(false), _expectResponseBody(false), _pRequestStream(nullptr),
      _pResponseStream(nullptr)
{
}

HTTPClientSession::HTTPClientSession(const StreamSocket& socket)
    : HTTPSession(socket), _port(HTTP_PORT), _proxyPort(HTTP_PORT),
      _keepAliveTimeout(DEFAULT_KEEP_ALIVE_TIMEOUT), _reconnect(false), _mustReconnect(false),
      _expectResponseBody(false), _pRequestStream(nullptr), _pResponseStream(nullptr)
{
}

HTTPClientSession::HTTPClientSession(const SocketAddress& address)
    : HTTPClientSession(address.host().toString(), address.port())
{
}

HTTPClientSession::HTTPClientSession(const std::string& host, UInt16 port) : HTTPClientSession()
{
    _host = host;
    _port = port;
}

HTTPClientSession::~HTTPClientSession()
{
    delete _pRequestStream;
    delete _pResponseStream;
}

void HTTPClientSession::checkNotConnected(const char* message) const
{
    if (connected())
        throw IllegalStateException(message);
}

void HTTPClientSession::setHost(const std::string& host)
{
    checkNotConnected("Cannot set the host for an already connected session");
    _host = host;
}

const std::string& HTTPClientSession::getHost() const
{
    return _host;
}

void HTTPClientSession::setPort(UInt16 port)
{
    checkNotConnected("Cannot set the port number for an already connected session");
    _port = port;
}

UInt16 HTTPClientSession::getPort() const
{
    return _port;
}

void HTTPClientSession::setProxy(const std::string& host, UInt16 port)
{
    checkNotConnected("Cannot set the proxy host and port for an already connected session");
    _proxyHost = host;
    _proxyPort = port;
}

void HTTPClientSession::setProxyHost(const std::string& host)
{
    checkNotConnected("Cannot set the proxy host for an already connected session");
    _proxyHost = host;
}

void HTTPClientSession::setProxyPort(UInt16 port)
{
    checkNotConnected("Cannot set the proxy port number for an already connected session");
    _proxyPort = port;
}

const std::string& HTTPClientSession::getProxyHost() const
{
    return _proxyHost;
}

UInt16 HTTPClientSession::getProxyPort() const
{
    return _proxyPort;
}

void HTTPClientSession::setProxyCredentials(const std::string& username, const std::string& password)
{
    _proxyUsername = username;
    _proxyPassword = password;
}

void HTTPClientSession::setProxyUsername(const std::string& username)
{
    _proxyUsername = username;
}

const std::string& HTTPClientSession::getProxyUsername() const
{
    return _proxyUsername;
}

void HTTPClientSession::setProxyPassword(const std::string& password)
{
    _proxyPassword = password;
}

const std::string& HTTPClientSession::getProxyPassword() const
{
    return _proxyPassword;
}

void HTTPClientSession::setKeepAliveTimeout(const Timespan& timeout)
{
    _keepAliveTimeout = timeout;
}

const Timespan& HTTPClientSession::getKeepAliveTimeout() const
{
    return _keepAliveTimeout;
}

void HTTPClientSession::reset()
{
    close();
}

std::ostream& HTTPClientSession::sendRequest(HTTPRequest& request)
{
    deleteResponseStream();

    bool keepAlive = getKeepAlive();
    if ((connected() && !keepAlive) || mustReconnect() || closedByPeer())
    {
        close();
        _mustReconnect = false;
    }
    try
    {
        if (!connected())
            reconnect();
        if (!keepAlive)
            request.setKeepAlive(false);
        if (!request.has(HTTPRequest::HOST))
            request.setHost(_host, _port);
        if (!_proxyHost.empty())
        {
            request.setURI(proxyRequestPrefix() + request.getURI());
            proxyAuthenticate(request);
        }
        _reconnect = keepAlive;
        _expectResponseBody = request.getMethod() != HTTPRequest::HTTP_HEAD;
        setRequestStream(createRequestStream(request));
        _lastRequest.update();
        return *_pRequestStream;
    }
    catch (const Exception&)
    {
        close();
        throw;
    }
}

std::ostream* HTTPClientSession::createRequestStream(HTTPRequest& request)
{
    if (request.getChunkedTransferEncoding())
    {
        {
            HTTPHeaderOutputStream headerStream(*this);
            request.write(headerStream);
        }
        return new HTTPChunkedOutputStream(*this);
    }
    const std::string& method = request.getMethod();
    bool bounded = request.has(HTTPMessage::CONTENT_LENGTH) ||
                   (method != HTTPRequest::HTTP_PUT && method != HTTPRequest::HTTP_POST);
    std::ostream* pStream;
    if (bounded)
    {
        // The head travels in the body stream's buffer, so a small request
        // leaves in one write; the stream takes the head and the body only.
        CountingOutputStream counter;
        request.write(counter);
        Int64 length = counter.chars();
        if (request.has(HTTPMessage::CONTENT_LENGTH))
            length += request.getContentLength64();
        pStream = new HTTPFixedLengthOutputStream(*this, length);
    }
    else
    {
        pStream = new HTTPOutputStream(*this);
    }
    try
    {
        request.write(*pStream);
    }
    catch (...)
    {
        delete pStream;
        throw;
    }
    return pStream;
}

std::istream& HTTPClientSession::receiveResponse(HTTPResponse& response)
{
    deleteRequestStream();

    do
    {
        response.clear();
        HTTPHeaderInputStream headerStream(*this);
        try
        {
            response.read(headerStream);
        }
        catch (const MessageException&)
        {
            close();
            // A head cut short by a failing socket is reported as that
            // failure, which says more than the malformed head.
            if (networkException())
                networkException()->rethrow();
            throw;
        }
        catch (const Exception&)
        {
            close();
            throw;
        }
    } while (response.getStatus() == HTTPResponse::HTTP_CONTINUE);

    _mustReconnect = getKeepAlive() && !response.getKeepAlive();
    try
    {
        setResponseStream(createResponseStream(response));
    }
    catch (const Exception&)
    {
        close();
        throw;
    }
    return *_pResponseStream;
}

std::istream* HTTPClientSession::createResponseStream(const HTTPResponse& response)
{
    HTTPResponse::HTTPStatus status = response.getStatus();
    if (!_expectResponseBody || status < 200 || status == HTTPResponse::HTTP_NO_CONTENT ||
        status == HTTPResponse::HTTP_NOT_MODIFIED)
        return new HTTPFixedLengthInputStream(*this, Int64(0));
    if (response.getChunkedTransferEncoding())
        return new HTTPChunkedInputStream(*this);
    if (response.has(HTTPMessage::CONTENT_LENGTH))
        return new HTTPFixedLengthInputStream(*this, bodyLength(response));
    return new HTTPInputStream(*this);
}

bool HTTPClientSession::closedByPeer()
{
    // An idle kept connection has nothing to read unless the server has
    // closed it (or sent what no request asked for). A send on it would
    // still succeed here and only the response would fail, so the one retry
    // of a failed first write would never come into play: reconnect now.
    return connected() && socket().poll(Timespan(0), Socket::SELECT_READ);
}

bool HTTPClientSession::secure() const
{
    return false;
}

int HTTPClientSession::write(const char* buffer, std::streamsize length)
{
    try
    {
        int rc = HTTPSession::write(buffer, length);
        _reconnect = false;
        return rc;
    }
    catch (const NetException&)
    {
        if (!_reconnect)
            throw;
        // The server closed the kept connection while it was idle: one
        // fresh connection, one more try.
        close();
        reconnect();
        int rc = HTTPSession::write(buffer, length);
        _reconnect = false;
        return rc;
    }
}

std::string HTTPClientSession::proxyRequestPrefix() const
{
    return "http://" + _host + ":" + NumberFormatter::format(_port);
}

bool HTTPClientSession::mustReconnect() const
{
    if (_mustReconnect)
        return true;
    return _keepAliveTimeout.totalMicroseconds() <= _lastRequest.elapsed();
}

void HTTPClientSession::proxyAuthenticate(HTTPRequest& request)
{
    proxyAuthenticateImpl(request);
}

void HTTPClientSession::proxyAuthenticateImpl(HTTPRequest& request)
{
    if (!_proxyUsername.empty())
        HTTPBasicCredentials(_proxyUsername, _proxyPassword).proxyAuthenticate(request);
}

void HTTPClientSession::reconnect()
{
    if (_proxyHost.empty())
        connect(SocketAddress(_host, _port));
    else
        connect(SocketAddress(_proxyHost, _proxyPort));
}

StreamSocket HTTPClientSession::proxyConnect()
{
    HTTPClientSession proxySession(_proxyHost, _proxyPort);
    proxySession.setTimeout(getTimeout());
    SocketAddress target(_host, _port);
    HTTPRequest proxyRequest(HTTPRequest::HTTP_CONNECT, target.toString(), HTTPMessage::HTTP_1_1);
    proxyRequest.set(PROXY_CONNECTION, PROXY_CONNECTION_KEEP_ALIVE);
    proxyRequest.set(HTTPRequest::HOST, _host);
    proxyAuthenticateImpl(proxyRequest);
    proxySession.setKeepAlive(true);
    proxySession.sendRequest(proxyRequest);
    HTTPResponse proxyResponse;
    proxySession.receiveResponse(proxyResponse);
    if (proxyResponse.getStatus() != HTTPResponse::HTTP_OK)
        throw HTTPException("Cannot establish proxy connection", proxyResponse.getReason());
    return proxySession.detachSocket();
}

void HTTPClientSession::proxyTunnel()
{
    attachSocket(proxyConnect());
}

void HTTPClientSession::setRequestStream(std::ostream* pRequestStream)
{
    KIVO_ASSERT(!_pRequestStream);
    _pRequestStream = pRequestStream;
}

void HTTPClientSession::setResponseStream(std::istream* pResponseStream)
{
    KIVO_ASSERT(!_pResponseStream);
    _pResponseStream = pResponseStream;
}

void HTTPClientSession::deleteRequestStream()
{
    delete _pRequestStream;
    _pRequestStream = nullptr;
}

void HTTPClientSession::deleteResponseStream()
{
    delete _pResponseStream;
    _pResponseStream = nullptr;
}

} // namespace Net
} // namespace Kivo
