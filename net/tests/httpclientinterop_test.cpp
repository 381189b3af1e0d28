// Our HTTP client against a real web server on the loopback interface.

#include "kivo/exception.h"
#include "kivo/inflatingstream.h"
#include "kivo/net/httpclientsession.h"
#include "kivo/net/httpcookie.h"
#include "kivo/net/httpcredentials.h"
#include "kivo/net/httprequest.h"
#include "kivo/net/httpresponse.h"
#include "kivo/net/httpstreamfactory.h"
#include "kivo/streamcopier.h"
#include "kivo/testsupport/waituntil.h"
#include "kivo/uristreamopener.h"
#include "peerservers.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

using namespace Kivo;
using namespace Kivo::Net;
using Kivo::Test::WebPeer;

namespace
{

// Reads up to the end of the body, which also leaves a kept connection at the start of the next
// answer.
std::string readAll(std::istream& istr)
{
    std::string text;
    StreamCopier::copyToString(istr, text);
    return text;
}

// A new fixture is built for each test, so each has its own peer and no state carries over from
// one test to another.
class HTTPClientWithWebServerTest : public testing::Test
{
protected:
    void SetUp() override { KIVO_REQUIRE_PEER(peer); }

    std::string url(const std::string& path, const std::string& userInfo = std::string()) const
    {
        return "http://" + (userInfo.empty() ? std::string() : userInfo + "@") +
               "127.0.0.1:" + std::to_string(peer.port()) + path;
    }

    WebPeer peer;
};

} // namespace

TEST_F(HTTPClientWithWebServerTest, KeepsOneConnectionForBodiesOfEveryFraming)
{
    // The gzip flag both asks for compression and expects it in the answer, while chunked is only
    // expected: nothing in the request asks for it. The same file comes with a length when plain
    // and in chunks when compressed.
    const struct
    {
        const char* path;
        bool gzip;
        bool chunked;
        std::string body;
    } rows[] = {
        {"/hello.txt", false, false, WebPeer::HELLO},
        {"/ssi.html", false, true, "<p>built</p>\n"},
        {"/hello.txt", true, true, WebPeer::HELLO},
    };
    HTTPClientSession session("127.0.0.1", peer.port());
    session.setKeepAlive(true);
    session.setTimeout(Timespan(10, 0));
    // Zero means not known yet. The client's own port stands for the connection: a reconnect would
    // normally show up as another port.
    unsigned short localPort = 0;
    // Every body read to its end, then every body left after three bytes:
    // the rest is read away and the connection serves the next request.
    for (bool whole : {true, false})
    {
        for (const auto& row : rows)
        {
            SCOPED_TRACE(std::string(row.path) + (row.gzip ? " gzip" : "") + (whole ? "" : " partly read"));
            HTTPRequest request(HTTPRequest::HTTP_GET, row.path, HTTPMessage::HTTP_1_1);
            if (row.gzip)
                request.set("Accept-Encoding", "gzip");
            session.sendRequest(request);
            // The port can be read only now, since the session connects when the first request is
            // sent.
            if (localPort == 0)
                localPort = session.socket().address().port();
            EXPECT_EQ(session.socket().address().port(), localPort) << peer.log();
            HTTPResponse response;
            std::istream& body = session.receiveResponse(response);
            ASSERT_EQ(response.getStatus(), HTTPResponse::HTTP_OK);
            EXPECT_EQ(response.getChunkedTransferEncoding(), row.chunked);
            EXPECT_EQ(response.get("Content-Encoding", ""), row.gzip ? "gzip" : "");
            if (!whole)
            {
                // Leaves the loop round with the rest of the body unread, so it is the next
                // sendRequest that has to clear the connection.
                char start[3];
                body.read(start, sizeof(start));
                continue;
            }
            if (row.gzip)
            {
                // Two codings lie on top of each other: the session's stream has already removed
                // the chunk framing, and this one unpacks the gzip data inside.
                InflatingInputStream inflated(body, InflatingStreamBuf::STREAM_GZIP);
                EXPECT_EQ(readAll(inflated), row.body);
            }
            else
            {
                EXPECT_EQ(readAll(body), row.body);
            }
        }
    }
}

TEST_F(HTTPClientWithWebServerTest, OpensURIsThroughRedirectsAndBasicAuthentication)
{
    // The default opener is shared by the whole process, so the factory is registered only where
    // no other code has done so yet.
    if (!URIStreamOpener::defaultOpener().isSchemeSupported("http"))
        HTTPStreamFactory::registerFactory();
    const struct
    {
        std::string uri;
        std::string expected; // the document, or the text of the exception
    } rows[] = {
        {url("/hello.txt"), WebPeer::HELLO},
        {url("/redirect"), WebPeer::HELLO},
        {url("/redirect-relative"), WebPeer::HELLO},
        {url("/private/s.txt", "ix:ixpass"), "secret\n"},
        {url("/private/s.txt", "ix:wrong"), "HTTP Exception: Unauthorized: " + url("/private/s.txt")},
        // The server's answer, not a file of that name.
        {url("/missing.txt"), "HTTP Exception: Not Found: " + url("/missing.txt")},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.uri);
        // Holds either the document or the text of the exception, so that rows which succeed and
        // rows which fail are compared in the same way.
        std::string result;
        try
        {
            // The opener hands the stream over to the caller, who has to delete it.
            std::unique_ptr<std::istream> pStream(URIStreamOpener::defaultOpener().open(row.uri));
            result = readAll(*pStream);
        }
        catch (const Exception& exc)
        {
            result = exc.displayText();
        }
        EXPECT_EQ(result, row.expected);
    }
}

TEST_F(HTTPClientWithWebServerTest, AnswersAChallengeAndTakesCookies)
{
    HTTPClientSession session("127.0.0.1", peer.port());
    session.setKeepAlive(true);
    HTTPRequest request(HTTPRequest::HTTP_GET, "/private/s.txt", HTTPMessage::HTTP_1_1);
    session.sendRequest(request);
    HTTPResponse response;
    // The text is of no interest, but reading it to its end frees the kept connection for the
    // second try.
    readAll(session.receiveResponse(response));
    ASSERT_EQ(response.getStatus(), HTTPResponse::HTTP_UNAUTHORIZED);
    // Takes the challenge from the 401 answer and puts the matching credentials into the same
    // request object, which is then sent a second time.
    HTTPCredentials("ix", "ixpass").authenticate(request, response);
    session.sendRequest(request);
    EXPECT_EQ(readAll(session.receiveResponse(response)), "secret\n");
    EXPECT_EQ(response.getStatus(), HTTPResponse::HTTP_OK);

    HTTPRequest cookieRequest(HTTPRequest::HTTP_GET, "/cookie", HTTPMessage::HTTP_1_1);
    session.sendRequest(cookieRequest);
    EXPECT_EQ(readAll(session.receiveResponse(response)), "cookie set\n");
    std::vector<HTTPCookie> cookies;
    response.getCookies(cookies);
    // Fatal on purpose: with no cookie in the list, the element accesses below would be out of
    // bounds.
    ASSERT_EQ(cookies.size(), 1u);
    EXPECT_EQ(cookies[0].getName(), "id");
    EXPECT_EQ(cookies[0].getValue(), "5");
    EXPECT_EQ(cookies[0].getPath(), "/");
}

// The same requests against every web server that closes idle connections.
template <class Peer> class HTTPClientWithIdleClosingServerTest : public testing::Test
{
protected:
    Peer peer;
};

// Makes the test runner show each server's own name for its instance of the suite, where it would
// otherwise print a bare index.
struct IdleClosingServerNames
{
    template <class Peer> static std::string GetName(int) { return Peer::NAME; }
};

using IdleClosingServers =
    testing::Types<Kivo::Test::IdleClosingLighttpdPeer, Kivo::Test::IdleClosingApachePeer>;
TYPED_TEST_SUITE(HTTPClientWithIdleClosingServerTest, IdleClosingServers, IdleClosingServerNames);

TYPED_TEST(HTTPClientWithIdleClosingServerTest, RequestsAfterTheServerClosedTheIdleConnectionSucceed)
{
    // Inside a typed test the fixture is a dependent base class, so its member is found only
    // through this->.
    const Kivo::Test::PeerServer& peer = this->peer;
    KIVO_REQUIRE_PEER(peer);
    HTTPClientSession session("127.0.0.1", peer.port());
    session.setKeepAlive(true);
    // The first GET opens the connection, and the two requests after it each meet one the server
    // has closed. POST is among them because it may not simply be sent twice: the session has to
    // notice the close before it writes.
    for (const std::string& method : {HTTPRequest::HTTP_GET, HTTPRequest::HTTP_GET, HTTPRequest::HTTP_POST})
    {
        SCOPED_TRACE(method);
        HTTPRequest request(method, "/hello.txt", HTTPMessage::HTTP_1_1);
        if (method == HTTPRequest::HTTP_POST)
            request.setContentLength(4);
        // The four bytes match the Content-Length set for POST; a GET streams nothing.
        session.sendRequest(request) << (method == HTTPRequest::HTTP_POST ? "body" : "");
        HTTPResponse response;
        const std::string body = readAll(session.receiveResponse(response));
        // For POST it is enough that an answer arrives at all; its status and text are not
        // compared.
        if (method == HTTPRequest::HTTP_GET)
        {
            EXPECT_EQ(response.getStatus(), HTTPResponse::HTTP_OK);
            EXPECT_EQ(body, WebPeer::HELLO);
        }
        // The server closes the kept connection once it has been idle for
        // a second (it says nothing of it in the answer).
        ASSERT_TRUE(Kivo::Test::waitUntil(
            [&] { return session.socket().poll(Timespan(0), Socket::SELECT_READ); }, std::chrono::seconds(5)))
            << peer.log();
    }
}
