#include "kivo/net/httpstreamfactory.h"

#include "kivo/bugcheck.h"
#include "kivo/net/httpclientsession.h"
#include "kivo/net/httpcredentials.h"
#include "kivo/net/httprequest.h"
#include "kivo/net/httpresponse.h"
#include "kivo/net/netexception.h"
#include "kivo/unbufferedstreambuf.h"
#include "kivo/uri.h"
#include "kivo/uriredirection.h"
#include "kivo/uristreamopener.h"

#include <memory>

namespace Kivo
{
namespace Net
{

namespace
{

// Hands out the body of the session's response one character at a time.
class HTTPResponseStreamBuf : public UnbufferedStreamBuf
{
public:
    explicit HTTPResponseStreamBuf(std::istream& body) : _body(body) {}

private:
    int_type readFromDevice() override { return _body.get(); }

    std::istream& _body;
};

class HTTPResponseIOS : public virtual std::ios
{
public:
    explicit HTTPResponseIOS(std::istream& body) : _buf(body) { init(&_buf); }
    ~HTTPResponseIOS() override = default;

protected:
    HTTPResponseStreamBuf _buf;
};

// Owns the session; destroying the stream closes its connection.
class HTTPResponseStream : public HTTPResponseIOS, public std::istream
{
public:
    HTTPResponseStream(std::istream& body, std::unique_ptr<HTTPClientSession> pSession)
        : HTTPResponseIOS(body), std::istream(&_buf), _pSession(std::move(pSession))
    {
        // What broke the body (the connection, or a body cut short) reaches
        // the reader, so that part of a document is never taken for it.
        exceptions(std::ios::badbit);
    }
    ~HTTPResponseStream() override = default;

private:
    std::unique_ptr<HTTPClientSession> _pSession;
};

// The text of a URI for an exception, without user information.
std::string displayText(const URI& uri)
{
    URI shown(uri);
    shown.setUserInfo(std::string());
    return shown.toString();
}

bool sameOrigin(const URI& a, const URI& b)
{
    return a.getScheme() == b.getScheme() && a.getHost() == b.getHost() && a.getPort() == b.getPort();
}

// Reads and drops what the body holds, up to a bound; whether it ended.
bool discard(std::istream& body)
{
    char buffer[8192];
    std::streamsize total = 0;
    while (total < HTTPStreamFactory::MAX_DISCARDED_BODY && body.read(buffer, sizeof(buffer)))
        total += body.gcount();
    return body.eof();
}

} // namespace

HTTPStreamFactory::HTTPStreamFactory() : _proxyPort(HTTP_PORT) {}

HTTPStreamFactory::HTTPStreamFactory(const std::string& proxyHost, UInt16 proxyPort)
    : _proxyHost(proxyHost), _proxyPort(proxyPort)
{
}

HTTPStreamFactory::HTTPStreamFactory(const std::string& proxyHost, UInt16 proxyPort,
                                     const std::string& proxyUsername, const std::string& proxyPassword)
    : _proxyHost(proxyHost), _proxyPort(proxyPort), _proxyUsername(proxyUsername),
      _proxyPassword(proxyPassword)
{
}

HTTPStreamFactory::~HTTPStreamFactory() = default;

std::istream* HTTPStreamFactory::open(const URI& uri)
{
    KIVO_ASSERT(uri.getScheme() == "http");

    URI resolvedURI(uri);
    std::unique_ptr<HTTPClientSession> pSession;
    HTTPResponse response;
    bool authorize = false;
    std::string username;
    std::string password;

    // Every pass that neither returns nor throws answers a challenge, which
    // is done once.
    for (;;)
    {
        if (!pSession)
        {
            pSession.reset(new HTTPClientSession(resolvedURI.getHost(), resolvedURI.getPort()));
            pSession->setProxy(_proxyHost, _proxyPort);
            pSession->setProxyCredentials(_proxyUsername, _proxyPassword);
        }
        std::string path = resolvedURI.getPathAndQuery();
        if (path.empty())
            path = "/";
        HTTPRequest request(HTTPRequest::HTTP_GET, path, HTTPMessage::HTTP_1_1);
        if (authorize)
        {
            HTTPCredentials::extractCredentials(uri, username, password);
            HTTPCredentials credentials(username, password);
            credentials.authenticate(request, response);
        }
        pSession->sendRequest(request);
        std::istream& body = pSession->receiveResponse(response);

        const int status = response.getStatus();
        if (status == HTTPResponse::HTTP_MOVED_PERMANENTLY || status == HTTPResponse::HTTP_FOUND ||
            status == HTTPResponse::HTTP_SEE_OTHER || status == HTTPResponse::HTTP_TEMPORARY_REDIRECT)
        {
            resolvedURI.resolve(response.get("Location"));
            // Another scheme's factory would take the URI's credentials to a
            // server of the redirecting server's choice.
            const std::string& scheme = resolvedURI.getScheme();
            if ((scheme != "http" && scheme != "https") || resolvedURI.getHost().empty())
                throw UnsupportedRedirectException("Redirect to a URI other than http or https refused",
                                                   displayText(resolvedURI));
            if (!username.empty() && sameOrigin(resolvedURI, uri))
                resolvedURI.setUserInfo(username + ":" + password);
            throw URIRedirection(resolvedURI.toString());
        }
        if (status == HTTPResponse::HTTP_OK)
            return new HTTPResponseStream(body, std::move(pSession));
        // 305 Use Proxy is not followed (RFC 9110 section 15.4.6): a server
        // does not get to route the client's requests.
        if (status == HTTPResponse::HTTP_UNAUTHORIZED && !authorize)
        {
            authorize = true;
            if (!discard(body))
                pSession->reset();
        }
        else
        {
            throw HTTPException(response.getReason(), displayText(uri));
        }
    }
}

void HTTPStreamFactory::registerFactory()
{
    std::unique_ptr<HTTPStreamFactory> pFactory(new HTTPStreamFactory);
    URIStreamOpener::defaultOpener().registerStreamFactory("http", pFactory.get());
    pFactory.release();
}

} // namespace Net
} // namespace Kivo
