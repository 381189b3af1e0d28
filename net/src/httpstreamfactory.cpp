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
    URI proxyURI;
    std::unique_ptr<HTTPClientSession> pSession;
    HTTPResponse response;
    bool retry = false;
    bool authorize = false;
    std::string username;
    std::string password;

    // Every pass that neither returns nor throws sets retry, and retry stays
    // set: at most one pass through a server-named proxy and one answering a
    // challenge.
    for (;;)
    {
        if (!pSession)
        {
            pSession.reset(new HTTPClientSession(resolvedURI.getHost(), resolvedURI.getPort()));
            if (proxyURI.empty())
            {
                pSession->setProxy(_proxyHost, _proxyPort);
                pSession->setProxyCredentials(_proxyUsername, _proxyPassword);
            }
            else
            {
                pSession->setProxy(proxyURI.getHost(), proxyURI.getPort());
            }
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
            if (resolvedURI.getScheme().empty() || resolvedURI.getScheme() == "file" ||
                resolvedURI.getHost().empty())
                throw UnsupportedRedirectException("Redirect to a non-network URI refused",
                                                   displayText(resolvedURI));
            if (!username.empty() && sameOrigin(resolvedURI, uri))
                resolvedURI.setUserInfo(username + ":" + password);
            throw URIRedirection(resolvedURI.toString());
        }
        if (status == HTTPResponse::HTTP_OK)
            return new HTTPResponseStream(body, std::move(pSession));
        if (status == HTTPResponse::HTTP_USE_PROXY && !retry)
        {
            proxyURI.resolve(response.get("Location"));
            pSession.reset();
            retry = true;
        }
        else if (status == HTTPResponse::HTTP_UNAUTHORIZED && !authorize)
        {
            authorize = true;
            retry = true;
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
