#include "kivo/net/httpstreamfactory.h"
#include "kivo/net/netexception.h"
#include "kivo/streamcopier.h"
#include "kivo/uri.h"
#include "kivo/uriredirection.h"
#include "kivo/uristreamopener.h"
#include "scriptedhttpserver.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>

using namespace Kivo;
using namespace Kivo::Net;
using Kivo::Test::ScriptedHTTPServer;

namespace
{

const std::string OK_HELLO = "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello";
const std::string BASIC_CHALLENGE =
    "HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"r\"\r\nContent-Length: 4\r\n\r\nnope";

std::string base(const ScriptedHTTPServer& server, const std::string& userInfo = std::string())
{
    return "http://" + userInfo + "127.0.0.1:" + std::to_string(server.port());
}

std::string readAll(std::istream& istr)
{
    std::ostringstream ostr;
    StreamCopier::copyStream(istr, ostr);
    return ostr.str();
}

std::string requestLine(const std::string& request)
{
    return request.substr(0, request.find("\r\n"));
}

bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// The URI a redirection hands back to the opener.
std::string redirection(HTTPStreamFactory& factory, const std::string& uri)
{
    try
    {
        delete factory.open(URI(uri));
    }
    catch (const URIRedirection& redir)
    {
        return redir.uri();
    }
    return "no redirection";
}

} // namespace

TEST(HTTPStreamFactoryTest, OpensTheBodyOfA200Response)
{
    ScriptedHTTPServer server({{OK_HELLO}});
    HTTPStreamFactory factory;
    std::unique_ptr<std::istream> pStream(factory.open(URI(base(server))));
    EXPECT_EQ(readAll(*pStream), "hello");
    EXPECT_EQ(requestLine(server.request(0)), "GET / HTTP/1.1");
}

TEST(HTTPStreamFactoryTest, OpenerFollowsARelativeRedirect)
{
    ScriptedHTTPServer server(
        {{"HTTP/1.1 302 Found\r\nLocation: /new?x=1\r\nContent-Length: 0\r\n\r\n"}, {OK_HELLO}});
    URIStreamOpener opener;
    opener.registerStreamFactory("http", new HTTPStreamFactory);
    std::unique_ptr<std::istream> pStream(opener.open(URI(base(server) + "/old")));
    EXPECT_EQ(readAll(*pStream), "hello");
    EXPECT_EQ(requestLine(server.request(1)), "GET /new?x=1 HTTP/1.1");
}

TEST(HTTPStreamFactoryTest, AnswersOneChallengeWithTheURICredentials)
{
    const std::string digestChallenge = "HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Digest realm=\"r\", "
                                        "nonce=\"abc\"\r\nContent-Length: 0\r\n\r\n";
    struct Case
    {
        std::string challenge;
        std::string userInfo;
        std::string authorization;
    };
    const Case cases[] = {
        {BASIC_CHALLENGE, "user:secret@", "Authorization: Basic dXNlcjpzZWNyZXQ=\r\n"},
        {BASIC_CHALLENGE, "", "Authorization: Basic Og==\r\n"},
        {digestChallenge, "user:secret@", "Authorization: Digest "},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.authorization);
        ScriptedHTTPServer server({{c.challenge}, {OK_HELLO}});
        HTTPStreamFactory factory;
        std::unique_ptr<std::istream> pStream(factory.open(URI(base(server, c.userInfo) + "/doc")));
        EXPECT_EQ(readAll(*pStream), "hello");
        EXPECT_FALSE(contains(server.request(0), "Authorization"));
        EXPECT_TRUE(contains(server.request(1), c.authorization)) << server.request(1);
        EXPECT_FALSE(contains(server.request(1), "secret"));
    }
}

TEST(HTTPStreamFactoryTest, RedirectCarriesCredentialsOnlyToTheSameOrigin)
{
    struct Case
    {
        std::string location;
        bool sameOrigin;
    };
    const Case cases[] = {
        {"/moved", true},
        {"http://127.0.0.1:{port}/moved", true},
        {"http://127.0.0.2:{port}/moved", false},
        {"http://127.0.0.1:1/moved", false},
        {"https://127.0.0.1:{port}/moved", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.location);
        ScriptedHTTPServer server(
            {{BASIC_CHALLENGE},
             {"HTTP/1.1 302 Found\r\nLocation: " + c.location + "\r\nContent-Length: 0\r\n\r\n"}});
        HTTPStreamFactory factory;
        const std::string target = redirection(factory, base(server, "user:secret@") + "/doc");
        EXPECT_EQ(contains(target, "user:secret@"), c.sameOrigin) << target;
        EXPECT_TRUE(contains(target, "/moved")) << target;
    }
}

TEST(HTTPStreamFactoryTest, RedirectToAnotherSchemeIsRefused)
{
    // An ftp factory would log in with the URI's credentials, at a server of
    // the redirecting server's choice.
    const char* locations[] = {"file:///etc/passwd",   "file://localhost/etc/passwd",    "urn:x:y",
                               "ftp://127.0.0.1/file", "ftp://user:pass@127.0.0.1/file", "gopher://x/"};
    for (const char* location : locations)
    {
        SCOPED_TRACE(location);
        ScriptedHTTPServer server(
            {{std::string("HTTP/1.1 301 Moved\r\nLocation: ") + location + "\r\nContent-Length: 0\r\n\r\n"}});
        HTTPStreamFactory factory;
        try
        {
            delete factory.open(URI(base(server, "user:secret@")));
            ADD_FAILURE() << "no exception";
        }
        catch (const UnsupportedRedirectException& exc)
        {
            URI shown(location);
            shown.setUserInfo(std::string());
            EXPECT_EQ(exc.message(),
                      "Redirect to a URI other than http or https refused: " + shown.toString());
        }
    }
}

TEST(HTTPStreamFactoryTest, FailuresNameTheURIWithoutUserInformation)
{
    struct Case
    {
        std::vector<ScriptedHTTPServer::Reply> replies;
        std::string message;
    };
    const Case cases[] = {
        {{{"HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n"}}, "Not Found"},
        {{{BASIC_CHALLENGE}, {BASIC_CHALLENGE}}, "Unauthorized"},
        {{{"HTTP/1.1 500 Broken\r\nContent-Length: 0\r\n\r\n"}}, "Broken"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.message);
        ScriptedHTTPServer server(c.replies);
        HTTPStreamFactory factory;
        try
        {
            delete factory.open(URI(base(server, "user:secret@") + "/doc"));
            ADD_FAILURE() << "no exception";
        }
        catch (const HTTPException& exc)
        {
            EXPECT_EQ(exc.message(), c.message + ": " + base(server) + "/doc");
        }
    }
}

TEST(HTTPStreamFactoryTest, RedirectWithoutLocationFails)
{
    ScriptedHTTPServer server({{"HTTP/1.1 302 Found\r\nContent-Length: 0\r\n\r\n"}});
    HTTPStreamFactory factory;
    EXPECT_THROW(delete factory.open(URI(base(server))), NotFoundException);
}

TEST(HTTPStreamFactoryTest, UseProxyIsNotFollowed)
{
    // RFC 9110 section 15.4.6: a server does not route the client's
    // requests, nor get the factory's proxy credentials sent elsewhere.
    ScriptedHTTPServer named({{OK_HELLO}});
    const std::string useNamed =
        "HTTP/1.1 305 Use Proxy\r\nLocation: " + base(named) + "/\r\nContent-Length: 0\r\n\r\n";
    ScriptedHTTPServer factoryProxy({{useNamed}});
    HTTPStreamFactory factory("127.0.0.1", factoryProxy.port(), "proxyuser", "proxysecret");
    EXPECT_THROW(delete factory.open(URI("http://origin.example/doc")), HTTPException);
    EXPECT_EQ(requestLine(factoryProxy.request(0)), "GET http://origin.example:80/doc HTTP/1.1");
    EXPECT_EQ(named.requests().size(), 0u);
}

TEST(HTTPStreamFactoryTest, ABodyCutShortFailsTheReader)
{
    ScriptedHTTPServer server(
        {{"HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nhello", ScriptedHTTPServer::End::CLOSE}});
    HTTPStreamFactory factory;
    std::unique_ptr<std::istream> pStream(factory.open(URI(base(server))));
    EXPECT_THROW(readAll(*pStream), MessageException);
}

TEST(HTTPStreamFactoryTest, LongChallengeBodyIsCutOff)
{
    const std::string hugeChallenge = "HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic "
                                      "realm=\"r\"\r\nContent-Length: 1000000000\r\n\r\n" +
                                      std::string(HTTPStreamFactory::MAX_DISCARDED_BODY * 2, 'x');
    ScriptedHTTPServer server({{hugeChallenge}, {OK_HELLO}});
    HTTPStreamFactory factory;
    std::unique_ptr<std::istream> pStream(factory.open(URI(base(server, "user:secret@"))));
    EXPECT_EQ(readAll(*pStream), "hello");
    EXPECT_EQ(server.connections(), 2);
}

TEST(HTTPStreamFactoryTest, RegistersWithTheDefaultOpener)
{
    if (!URIStreamOpener::defaultOpener().isSchemeSupported("http"))
        HTTPStreamFactory::registerFactory();
    EXPECT_TRUE(URIStreamOpener::defaultOpener().isSchemeSupported("http"));
    EXPECT_THROW(HTTPStreamFactory::registerFactory(), ExistsException);
}
