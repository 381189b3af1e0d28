#include "kivo/net/httpclientsession.h"

#include "headtext.h"

#include "httpbodylength.h"

#include "kivo/bugcheck.h"
#include "kivo/deadline.h"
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
#include "kivo/numberparser.h"

#include <limits>

namespace Kivo
{
namespace Net
{

namespace
{

// The body length a message announces, or UNKNOWN_CONTENT_LENGTH without
// Content-Length. A length that is not a decimal number, does not fit 64
// bits or is negative cannot frame a body: MessageException.
Int64 announcedLength(const HTTPMessage& message)
{
    if (message.get(HTTPMessage::CONTENT_LENGTH, std::string()).empty())
        return HTTPMessage::UNKNOWN_CONTENT_LENGTH;
    return bodyLength(message);
}

// An informational answer (100 Continue, 103 Early Hints, ...) that the
// final answer to the same request follows; 101 is final, as the
// connection speaks another protocol after it.
bool isInterimStatus(int status)
{
    return status >= 100 && status < 200 && status != HTTPResponse::HTTP_SWITCHING_PROTOCOLS;
}

} // namespace

// The text of one request head after another, kept with its storage.
class HTTPClientSession::HeadBuffer : public HeadText
{
};

// The body streams of the kinds most exchanges take, each kept after its
// body to serve the next one of its kind: a stream's set-up (its locale's
// facets, its buffer) costs more than a short body.
struct HTTPClientSession::KeptStreams
{
    std::unique_ptr<HTTPChunkedOutputStream> pChunkedOutput;
    std::unique_ptr<HTTPFixedLengthOutputStream> pFixedLengthOutput;
    std::unique_ptr<HTTPChunkedInputStream> pChunkedInput;
    std::unique_ptr<HTTPFixedLengthInputStream> pFixedLengthInput;

    // Lets go of the current stream: one handed over is deleted, a kept
    // one (of the kind first or second) ends its body as deleting it would.
    template <class Stream, class First, class Second>
    static void end(Stream*& pStream, std::unique_ptr<Stream>& pOwned, KeptStreams* pKept,
                    std::unique_ptr<First> KeptStreams::*first, std::unique_ptr<Second> KeptStreams::*second)
    {
        const std::ios* pCurrent = pStream;
        pStream = nullptr;
        if (pOwned)
            pOwned.reset();
        else if (pCurrent && !finish(pCurrent, pKept->*first))
            finish(pCurrent, pKept->*second);
    }

    // Finishes pStream when it is the kept one of pKept's kind.
    template <class Stream> static bool finish(const std::ios* pStream, std::unique_ptr<Stream>& pKept)
    {
        if (!pKept || pStream != static_cast<const std::ios*>(pKept.get()))
            return false;
        pKept->finish();
        return true;
    }
};

HTTPClientSession::HTTPClientSession() : HTTPClientSession(std::string(), HTTP_PORT) {}

HTTPClientSession::HTTPClientSession(const StreamSocket& socket)
    : HTTPSession(socket), _port(HTTP_PORT), _proxyPort(HTTP_PORT),
      _keepAliveTimeout(DEFAULT_KEEP_ALIVE_TIMEOUT_SECONDS, 0), _reconnect(false), _mustReconnect(false),
      _expectResponseBody(false)
{
}

HTTPClientSession::HTTPClientSession(const SocketAddress& address)
    : HTTPClientSession(address.host().toString(), address.port())
{
}

HTTPClientSession::HTTPClientSession(const std::string& host, UInt16 port)
    : _host(host), _port(port), _proxyPort(HTTP_PORT),
      _keepAliveTimeout(DEFAULT_KEEP_ALIVE_TIMEOUT_SECONDS, 0), _reconnect(false), _mustReconnect(false),
      _expectResponseBody(false)
{
}

HTTPClientSession::~HTTPClientSession()
{
    deleteRequestStream();
    deleteResponseStream();
}

void HTTPClientSession::setHost(const std::string& host)
{
    if (connected())
        throw IllegalStateException("Cannot set the host for an already connected session");
    _host = host;
}

const std::string& HTTPClientSession::getHost() const
{
    return _host;
}

void HTTPClientSession::setPort(UInt16 port)
{
    if (connected())
        throw IllegalStateException("Cannot set the port number for an already connected session");
    _port = port;
}

UInt16 HTTPClientSession::getPort() const
{
    return _port;
}

void HTTPClientSession::setProxy(const std::string& host, UInt16 port)
{
    if (connected())
        throw IllegalStateException("Cannot set the proxy host and port for an already connected session");
    _proxyHost = host;
    _proxyPort = port;
}

void HTTPClientSession::setProxyHost(const std::string& host)
{
    if (connected())
        throw IllegalStateException("Cannot set the proxy host for an already connected session");
    _proxyHost = host;
}

void HTTPClientSession::setProxyPort(UInt16 port)
{
    if (connected())
        throw IllegalStateException("Cannot set the proxy port number for an already connected session");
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
    // A request whose response was never asked for was given up: what its
    // body stream still holds must not reach the server as if complete, and
    // its connection carries no further exchange.
    if (_pRequestStream)
    {
        _reconnect = false;
        close();
        deleteRequestStream();
        _mustReconnect = false;
    }
    // What the caller left of the previous body would be read as the next
    // response head: it is read away, or the connection is not used again.
    if (_pResponseStream && connected() && !drainResponseStream())
        _mustReconnect = true;
    deleteResponseStream();

    const bool keepAlive = getKeepAlive();
    // A kept connection the server closed while it was idle (or on which it
    // sent what no request asked for) carries no further exchange.
    if ((connected() && !keepAlive) || mustReconnect() || (connected() && !idleConnectionUsable()))
    {
        close();
        _mustReconnect = false;
    }
    _resendable = false;
    try
    {
        const bool reused = connected();
        if (!reused)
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
        _sentKeepAlive = keepAlive;
        _expectResponseBody = request.getMethod() != HTTPRequest::HTTP_HEAD;
        openRequestStream(request);
        // RFC 9112 section 9.3.1: a request without a body whose method is
        // idempotent may go again on a new connection when the reused one
        // fails before any byte of the answer.
        _resendable = reused && _headOnly && isIdempotent(request.getMethod());
        _lastRequest = MonotonicClock::now();
        return *_pRequestStream;
    }
    catch (const Exception&)
    {
        close();
        throw;
    }
}

void HTTPClientSession::openRequestStream(const HTTPRequest& request)
{
    KIVO_ASSERT(!_pRequestStream);
    if (request.getChunkedTransferEncoding())
    {
        // The head waits in the chunked stream and leaves with the first
        // chunk, or with the last one: a short body goes in one write.
        _pRequestStream = &keptStream(keptStreams().pChunkedOutput, formattedHead(request));
        return;
    }
    _headOnly = false;
    const Int64 bodyLength = announcedLength(request);
    const bool takesBody = bodyLength != HTTPMessage::UNKNOWN_CONTENT_LENGTH ||
                           request.getMethod() == HTTPRequest::HTTP_PUT ||
                           request.getMethod() == HTTPRequest::HTTP_POST;
    if (takesBody && bodyLength == HTTPMessage::UNKNOWN_CONTENT_LENGTH)
    {
        setRequestStream(new HTTPOutputStream(*this));
    }
    else
    {
        // The head goes into the body stream's buffer and leaves with the
        // body, so the stream's length covers both.
        const std::string& head = formattedHead(request);
        const Int64 headerLength = static_cast<Int64>(head.size());
        const Int64 length = takesBody ? bodyLength : 0;
        _headOnly = length == 0;
        if (length > std::numeric_limits<Int64>::max() - headerLength)
            throw MessageException("Invalid Content-Length", NumberFormatter::format(length));
        _pRequestStream = &keptStream(keptStreams().pFixedLengthOutput, length + headerLength);
        _pRequestStream->write(head.data(), static_cast<std::streamsize>(head.size()));
        return;
    }
    request.write(*_pRequestStream);
}

const std::string& HTTPClientSession::formattedHead(const HTTPRequest& request)
{
    // Written once, into a buffer the session keeps, which also gives its
    // length.
    if (!_pHeadBuffer)
        _pHeadBuffer = std::make_unique<HeadBuffer>();
    _pHeadBuffer->restart();
    request.write(*_pHeadBuffer);
    return _pHeadBuffer->text();
}

std::istream& HTTPClientSession::receiveResponse(HTTPResponse& response)
{
    // Only an exception the socket raises during this exchange explains a
    // broken head; an older one may be left from a write that was retried.
    const Exception* pEarlierException = networkException();
    deleteRequestStream();

    // Interim answers are bounded in number and, together, by the session's
    // timeout: a server that sends nothing but them never ends an exchange.
    int interim = 0;
    const Deadline deadline = Deadline::after(getTimeout());
    const UInt64 receivedBefore = receivedBytes();
    do
    {
        if (interim > 0 && (interim > MAX_INTERIM_RESPONSES || deadline.hasPassed()))
        {
            close();
            if (interim > MAX_INTERIM_RESPONSES)
                throw MessageException("More than " + std::to_string(MAX_INTERIM_RESPONSES) +
                                       " interim responses");
            throw TimeoutException("No final response within the timeout");
        }
        ++interim;
        response.clear();
        try
        {
            if (!readResponseHead(response))
            {
                HTTPHeaderInputStream headerStream(*this);
                response.read(headerStream);
            }
        }
        catch (const MessageException&)
        {
            close();
            const Exception* pException = networkException();
            if (pException && pException != pEarlierException)
                pException->rethrow();
            throw;
        }
        catch (const NetException&)
        {
            close();
            // The server closed (or reset) the kept connection before it
            // took the request: the request goes again, once.
            if (!_resendable || receivedBytes() != receivedBefore)
                throw;
            _resendable = false;
            resendHead();
            pEarlierException = networkException();
            interim = 0;
            continue;
        }
        catch (const Exception&)
        {
            close();
            throw;
        }
    } while (interim == 0 || isInterimStatus(response.getStatus()));
    _resendable = false;

    // A request sent without keep-alive asked for the connection to end,
    // whatever the session's flag says by the next request.
    _mustReconnect = !_sentKeepAlive || !response.getKeepAlive();
    try
    {
        openResponseStream(response);
        // A body cut short, malformed or broken by the connection throws
        // from the read that finds out, so that no caller takes part of a
        // body for the whole of it.
        _pResponseStream->exceptions(std::ios::badbit);
    }
    catch (const Exception&)
    {
        close();
        throw;
    }
    return *_pResponseStream;
}

bool HTTPClientSession::isIdempotent(const std::string& method)
{
    // RFC 9110 section 9.2.2.
    return method == HTTPRequest::HTTP_GET || method == HTTPRequest::HTTP_HEAD ||
           method == HTTPRequest::HTTP_PUT || method == HTTPRequest::HTTP_DELETE ||
           method == HTTPRequest::HTTP_OPTIONS || method == HTTPRequest::HTTP_TRACE;
}

bool HTTPClientSession::idleConnectionUsable()
{
    // Between exchanges the server has nothing to send: input there is its
    // close, a reset, or bytes that belong to no request.
    if (buffered() > 0)
        return false;
    try
    {
        return !socket().poll(Timespan(0), Socket::SELECT_READ);
    }
    catch (const Exception&)
    {
        return false;
    }
}

void HTTPClientSession::resendHead()
{
    reconnect();
    const std::string& head = _pHeadBuffer->text();
    HTTPSession::write(head.data(), static_cast<std::streamsize>(head.size()));
}

bool HTTPClientSession::readResponseHead(HTTPResponse& response)
{
    // A head that came in one piece, as a short one does, is read straight
    // from the buffer; otherwise the header stream takes it from the start.
    if (buffered() == 0)
        refill();
    return readBufferedHead(response);
}

bool HTTPClientSession::drainResponseStream()
{
    std::istream& body = *_pResponseStream;
    if (body.bad())
        return false;
    if (body.eof())
        return true;
    body.clear();
    bool atEnd = false;
    try
    {
        // The rest of a body the server has sent is there at once; one still
        // to come is not waited for long.
        socket().setReceiveTimeout(std::min(getTimeout(), Timespan(DRAIN_TIMEOUT_SECONDS, 0)));
        char buffer[4096];
        std::streamsize drained = 0;
        while (!atEnd && body.good() && drained <= MAX_DRAIN_LENGTH)
        {
            body.read(buffer, sizeof(buffer));
            drained += body.gcount();
            atEnd = body.eof() && !body.bad();
        }
        socket().setReceiveTimeout(getTimeout());
    }
    catch (const Exception&)
    {
        atEnd = false;
    }
    return atEnd;
}

void HTTPClientSession::openResponseStream(const HTTPResponse& response)
{
    KIVO_ASSERT(!_pResponseStream);
    const int status = response.getStatus();
    if (!_expectResponseBody || status < 200 || status == HTTPResponse::HTTP_NO_CONTENT ||
        status == HTTPResponse::HTTP_NOT_MODIFIED)
    {
        _pResponseStream = &keptStream(keptStreams().pFixedLengthInput, Int64(0));
        return;
    }
    if (response.getChunkedTransferEncoding())
    {
        _pResponseStream = &keptStream(keptStreams().pChunkedInput);
        return;
    }
    const Int64 length = announcedLength(response);
    if (length != HTTPMessage::UNKNOWN_CONTENT_LENGTH)
    {
        _pResponseStream = &keptStream(keptStreams().pFixedLengthInput, length);
    }
    else
    {
        // Only the end of the connection ends this body.
        setResponseStream(new HTTPInputStream(*this));
        _mustReconnect = true;
    }
}

bool HTTPClientSession::secure() const
{
    return false;
}

int HTTPClientSession::write(const char* buffer, std::streamsize length)
{
    try
    {
        const int n = HTTPSession::write(buffer, length);
        _reconnect = false;
        return n;
    }
    catch (const NetException&)
    {
        if (!_reconnect)
            throw;
        close();
        reconnect();
        const int n = HTTPSession::write(buffer, length);
        _reconnect = false;
        return n;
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
    // A keep-alive timeout of 0 sets no limit, as every time-out does.
    const Timespan::TimeDiff limit = _keepAliveTimeout.totalMicroseconds();
    return limit > 0 && MonotonicClock::now() - _lastRequest >= limit;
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

    const SocketAddress target(_host, _port);
    HTTPRequest request(HTTPRequest::HTTP_CONNECT, target.toString(), HTTPMessage::HTTP_1_1);
    request.set("Proxy-Connection", "keep-alive");
    request.set(HTTPRequest::HOST, _host);
    proxyAuthenticateImpl(request);

    proxySession.setKeepAlive(true);
    proxySession.sendRequest(request);
    HTTPResponse response;
    proxySession.receiveResponse(response);
    if (response.getStatus() != HTTPResponse::HTTP_OK)
        throw HTTPException("Cannot establish proxy connection", response.getReason());
    return proxySession.detachSocket();
}

void HTTPClientSession::proxyTunnel()
{
    attachSocket(proxyConnect());
}

HTTPClientSession::KeptStreams& HTTPClientSession::keptStreams()
{
    if (!_pKeptStreams)
        _pKeptStreams = std::make_unique<KeptStreams>();
    return *_pKeptStreams;
}

template <class Stream, class... Args>
Stream& HTTPClientSession::keptStream(std::unique_ptr<Stream>& pKept, const Args&... args)
{
    if (!pKept || !pKept->reopen(args...))
        pKept.reset(new Stream(*this, args...));
    return *pKept;
}

void HTTPClientSession::setRequestStream(std::ostream* pRequestStream)
{
    KIVO_ASSERT(!_pRequestStream);
    _pOwnedRequestStream.reset(pRequestStream);
    _pRequestStream = pRequestStream;
}

void HTTPClientSession::setResponseStream(std::istream* pResponseStream)
{
    KIVO_ASSERT(!_pResponseStream);
    _pOwnedResponseStream.reset(pResponseStream);
    _pResponseStream = pResponseStream;
}

void HTTPClientSession::deleteRequestStream()
{
    KeptStreams::end(_pRequestStream, _pOwnedRequestStream, _pKeptStreams.get(), &KeptStreams::pChunkedOutput,
                     &KeptStreams::pFixedLengthOutput);
}

void HTTPClientSession::deleteResponseStream()
{
    KeptStreams::end(_pResponseStream, _pOwnedResponseStream, _pKeptStreams.get(),
                     &KeptStreams::pChunkedInput, &KeptStreams::pFixedLengthInput);
}

} // namespace Net
} // namespace Kivo
