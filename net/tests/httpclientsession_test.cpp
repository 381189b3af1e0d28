/*
 * Drives an HTTP client session against scripted servers and bare loopback connections, and checks
 * both the bytes it sends and what it makes of the answers. A typical test lists the replies,
 * sends a request, reads the response body to its end, and then asks the server which requests it
 * got and over how many connections. That count is the main evidence for reuse: one connection
 * means it was kept, two that it was left. The order of a single exchange is fixed: sendRequest,
 * then the request body, then receiveResponse, then the response body. The streams used for the
 * bodies belong to the session and serve again in later exchanges.
 */
#include "kivo/net/httpclientsession.h"
#include "kivo/net/httprequest.h"
#include "kivo/net/httpresponse.h"
#include "kivo/net/netexception.h"
#include "kivo/numberformatter.h"
#include "kivo/streamcopier.h"
#include "kivo/testsupport/steppedclock.h"
#include "kivo/testsupport/waituntil.h"
#include "loopbackconnection.h"
#include "scriptedhttpserver.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <iomanip>
#include <iterator>
#include <sstream>
#include <thread>

using namespace Kivo;
using namespace Kivo::Net;
using Kivo::Test::ScriptedHTTPServer;

namespace
{

// The length of zero ends the answer with its head, so a kept connection is free for the next
// request even if nobody reads the body.
const std::string OK_EMPTY = "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n";

// An error met in the middle of a body has to leave here as an exception and not as a shorter
// text; the tests with cut bodies depend on that.
std::string readAll(std::istream& istr)
{
    std::ostringstream ostr;
    StreamCopier::copyStream(istr, ostr);
    return ostr.str();
}

bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// One GET through a fresh session; the response body.
std::string get(HTTPClientSession& session, const std::string& uri, HTTPResponse& response)
{
    HTTPRequest request(HTTPRequest::HTTP_GET, uri, HTTPMessage::HTTP_1_1);
    session.sendRequest(request);
    return readAll(session.receiveResponse(response));
}

// The protected operations opened for the tests.
class TestClientSession : public HTTPClientSession
{
public:
    using HTTPClientSession::HTTPClientSession;
    using HTTPClientSession::proxyConnect;
    using HTTPClientSession::proxyRequestPrefix;
};

} // namespace

TEST(HTTPClientSessionTest, RequestStreamMatchesTheFraming)
{
    struct Case
    {
        const char* method;
        int framing; // 0 none, 1 Content-Length, 2 chunked
        const char* body;
        const char* sentBody;
    };
    // A body with neither a length nor chunks goes out bare, as the last row shows. In the chunked
    // row, hello becomes one chunk of size 5 followed by the last chunk of size 0.
    const Case cases[] = {
        {"GET", 0, "", ""},
        {"DELETE", 0, "", ""},
        {"POST", 1, "hello", "hello"},
        {"PUT", 2, "hello", "5\r\nhello\r\n0\r\n\r\n"},
        {"POST", 0, "to the end", "to the end"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.method) + " framing " + std::to_string(c.framing));
        ScriptedHTTPServer server({{"HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\nabc"}});
        HTTPClientSession session("127.0.0.1", server.port());
        HTTPRequest request(c.method, "/path?q=1", HTTPMessage::HTTP_1_1);
        if (c.framing == 1)
            request.setContentLength(5);
        if (c.framing == 2)
            request.setChunkedTransferEncoding(true);
        session.sendRequest(request) << c.body;
        HTTPResponse response;
        // The chunked row's last chunk can go out only during this call, since the test never says
        // that its request body is finished.
        EXPECT_EQ(readAll(session.receiveResponse(response)), "abc");

        const std::string sent = server.request(0);
        // Eleven characters from the first blank on are exactly " /path?q=1 ", so for GET the
        // first 14 characters are compared, whatever the length of the method.
        EXPECT_EQ(sent.substr(0, sent.find(' ') + 11), std::string(c.method) + " /path?q=1 ");
        // Keep-alive is off unless it is asked for, so the session announces the close by itself.
        EXPECT_TRUE(contains(sent, "Connection: Close\r\n")) << sent;
        EXPECT_TRUE(contains(sent, "Host: 127.0.0.1:" + std::to_string(server.port()) + "\r\n")) << sent;
        EXPECT_EQ(sent.substr(sent.find("\r\n\r\n") + 4), c.sentBody);
    }
}

// A request type that writes a head of its own making: the usual one with
// one more field at its end.
class SignedRequest : public HTTPRequest
{
public:
    using HTTPRequest::HTTPRequest;

    // The usual head ends with a field line and an empty line. Cutting the last two characters
    // removes the empty line's CR LF, so the new field lands inside the head, and its own text
    // then closes the head again.
    void write(std::ostream& ostr) const override
    {
        std::ostringstream head;
        HTTPRequest::write(head);
        const std::string text = head.str();
        ostr << text.substr(0, text.size() - 2) << "X-Signed: yes\r\n\r\n";
    }
};

TEST(HTTPClientSessionTest, SizedRequestsOnAKeptConnectionLeaveEachHeadWhole)
{
    // Heads of a known-length body go through one buffer the session keeps:
    // each must leave exactly as written, longer or shorter than the one
    // before, a refused head must leave nothing behind, and a request type
    // writing its own head is still asked to.
    struct Case
    {
        std::string uri;
        std::string field;
        std::string value;
        std::string body;
        bool refused;
    };
    const Case cases[] = {
        {"/a-rather-long-path/that/makes/the/first/head/the/longest/one?with=a&query=string", "X-Long",
         std::string(300, 'v'), "first", false},
        {"/s", "X-Short", "1", "second body", false},
        {"/bad", "X-Bad", "line\r\nbreak", "never", true},
        {"/after", "X-After", "2", "", false},
    };
    // Three replies for four rows: the refused request must never reach the server.
    std::vector<ScriptedHTTPServer::Reply> replies(3, {OK_EMPTY});
    ScriptedHTTPServer server(replies);
    HTTPClientSession session("127.0.0.1", server.port());
    session.setKeepAlive(true);
    // Index of the next request on the server's side. It does not advance for the refused row, so
    // it lags behind the row number from then on.
    std::size_t sent = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.uri);
        SignedRequest request(HTTPRequest::HTTP_POST, c.uri, HTTPMessage::HTTP_1_1);
        request.set(c.field, c.value);
        request.setContentLength(static_cast<std::streamsize>(c.body.size()));
        if (c.refused)
        {
            // A line break inside a value would end the field early and let the rest pass as
            // another header line, so the whole request is turned down.
            EXPECT_THROW(session.sendRequest(request), MessageException);
            continue;
        }
        session.sendRequest(request) << c.body;
        HTTPResponse response;
        session.receiveResponse(response);
        // Written out only after sending, because the session adds fields of its own, such as
        // Host, to the request it is given. Only then does this text equal what went over the
        // wire.
        std::ostringstream head;
        request.write(head);
        EXPECT_TRUE(contains(head.str(), "\r\nX-Signed: yes\r\n\r\n")) << head.str();
        // Comparing the whole text catches leftovers: had the second, shorter head kept the tail
        // of the first one in the buffer, it would show here.
        EXPECT_EQ(server.request(sent++), head.str() + c.body);
    }
    EXPECT_EQ(server.requests().size(), 3u);
}

TEST(HTTPClientSessionTest, RequestWithNegativeContentLengthIsRefused)
{
    ScriptedHTTPServer server({});
    HTTPClientSession session("127.0.0.1", server.port());
    HTTPRequest request(HTTPRequest::HTTP_POST, "/");
    // Set as plain text, so that the bad number reaches the session's own check on sending.
    request.set(HTTPMessage::CONTENT_LENGTH, "-5");
    EXPECT_THROW(session.sendRequest(request), MessageException);
    EXPECT_FALSE(session.connected());
}

TEST(HTTPClientSessionTest, ResponseStreamMatchesStatusMethodAndFraming)
{
    struct Case
    {
        const char* method;
        const char* reply;
        int status;
        const char* body;
    };
    // The body's end follows from the first rule that fits. HEAD, 204, 304 and 101 have no body,
    // whatever length they state; chunks win over a Content-Length, here 99 for three bytes; with
    // neither, the body runs to the end of the connection. A 100 is passed over for the answer
    // behind it, but a 101 is itself the answer.
    const Case cases[] = {
        {"GET", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello", 200, "hello"},
        {"HEAD", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\n", 200, ""},
        {"GET", "HTTP/1.1 204 No Content\r\n\r\n", 204, ""},
        {"GET", "HTTP/1.1 304 Not Modified\r\nContent-Length: 5\r\n\r\n", 304, ""},
        {"GET", "HTTP/1.1 101 Switching Protocols\r\n\r\n", 101, ""},
        {"GET", "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok", 200, "ok"},
        {"GET",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nContent-Length: 99\r\n\r\n3\r\nabc\r\n0\r\n\r\n",
         200, "abc"},
        {"GET", "HTTP/1.0 200 OK\r\n\r\nuntil the end", 200, "until the end"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.reply);
        // The last row needs the close, since nothing else marks the end of its body.
        ScriptedHTTPServer server({{c.reply, ScriptedHTTPServer::End::CLOSE}});
        HTTPClientSession session("127.0.0.1", server.port());
        HTTPRequest request(c.method, "/", HTTPMessage::HTTP_1_1);
        session.sendRequest(request);
        HTTPResponse response;
        EXPECT_EQ(readAll(session.receiveResponse(response)), c.body);
        EXPECT_EQ(response.getStatus(), c.status);
    }
}

TEST(HTTPClientSessionTest, ResponseHeadsArriveWholeOrInPieces)
{
    // A head that is all there is read from the session's buffer, one that
    // comes in pieces through the header stream; both leave the body whole.
    struct Case
    {
        const char* what;
        // Sent one by one with a pause between them. Joined together, the pieces of a row make one
        // whole answer, in one row with a 100 in front.
        std::vector<std::string> pieces;
    };
    const Case cases[] = {
        {"one piece", {"HTTP/1.1 201 Made\r\nContent-Length: 3\r\nX-A: 1\r\n\r\nabc"}},
        {"body later", {"HTTP/1.1 201 Made\r\nContent-Length: 3\r\nX-A: 1\r\n\r\n", "abc"}},
        {"status line cut", {"HTTP/1.1 20", "1 Made\r\nContent-Length: 3\r\nX-A: 1\r\n\r\nabc"}},
        {"field cut", {"HTTP/1.1 201 Made\r\nContent-Len", "gth: 3\r\nX-A: 1\r\n\r\nab", "c"}},
        {"continue first",
         {"HTTP/1.1 100 Continue\r\n\r\n", "HTTP/1.1 201 Made\r\nContent-Length: 3\r\nX-A: 1\r\n\r\nabc"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Kivo::Test::LoopbackConnection<> connection;
        // The session takes over a socket that is already connected, so the test holds the
        // server's end itself and decides how the bytes are cut.
        HTTPClientSession session(connection.client);
        session.setKeepAlive(true);
        HTTPRequest request(HTTPRequest::HTTP_GET, "/", HTTPMessage::HTTP_1_1);
        session.sendRequest(request);
        // The thread uses the row and the connection by reference, so it must be joined before
        // this round of the loop ends.
        std::thread peer(
            [&]
            {
                for (const auto& piece : c.pieces)
                {
                    connection.accepted.sendBytes(piece.data(), static_cast<int>(piece.size()));
                    // Gives the client time to read one piece before the next is sent; without the
                    // pause, pieces could arrive together and the cut would go untested.
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                }
            });
        HTTPResponse response;
        std::string body;
        try
        {
            body = readAll(session.receiveResponse(response));
        }
        catch (...)
        {
            // Destroying a thread that has not been joined ends the program, so it is joined here
            // before the exception travels on.
            peer.join();
            throw;
        }
        peer.join();
        EXPECT_EQ(response.getStatus(), HTTPResponse::HTTP_CREATED);
        EXPECT_EQ(response.getReason(), "Made");
        EXPECT_EQ(response.get("X-A", ""), "1");
        EXPECT_EQ(body, "abc");
    }
}

TEST(HTTPClientSessionTest, BadResponseHeadsFailAndClose)
{
    // Three lengths that cannot be used, being negative, too large for a 64-bit number, or
    // followed by a letter, and a status of four digits.
    const char* replies[] = {
        "HTTP/1.1 200 OK\r\nContent-Length: -5\r\n\r\n",
        "HTTP/1.1 200 OK\r\nContent-Length: 99999999999999999999\r\n\r\n",
        "HTTP/1.1 200 OK\r\nContent-Length: 1x\r\n\r\n",
        "HTTP/1.1 2000 OK\r\n\r\n",
    };
    for (const char* reply : replies)
    {
        SCOPED_TRACE(reply);
        ScriptedHTTPServer server({{reply}});
        HTTPClientSession session("127.0.0.1", server.port());
        // With keep-alive on, the closed connection checked below is the result of the bad head
        // and not of the mode. After such a head nobody can tell where the next answer would
        // begin.
        session.setKeepAlive(true);
        HTTPResponse response;
        EXPECT_THROW(get(session, "/", response), MessageException);
        EXPECT_FALSE(session.connected());
    }
}

TEST(HTTPClientSessionTest, HeadLinesOfAnyLengthAreReadWhole)
{
    // Lines around the sizes of the session's reads must not end the head:
    // the Content-Length behind them frames the body.
    for (std::size_t length : {4094u, 4095u, 4096u, 8186u, 8190u})
    {
        SCOPED_TRACE(length);
        // The name with its colon and blank takes 7 characters and the CR LF takes 2, so the line
        // is exactly as long as the number says: for 4096 the value has 4087 characters.
        const std::string line = "X-Pad: " + std::string(length - 9, 'p') + "\r\n";
        // If the long line broke the head apart, the length behind it would be lost and the text
        // would not come out as hello.
        ScriptedHTTPServer server({{"HTTP/1.1 200 OK\r\n" + line + "Content-Length: 5\r\n\r\nhello"}});
        HTTPClientSession session("127.0.0.1", server.port());
        HTTPResponse response;
        EXPECT_EQ(get(session, "/", response), "hello");
        EXPECT_EQ(response.get("X-Pad").size(), length - 9);
    }
    // Bare line feeds end lines, and the head (RFC 9112 section 2.2).
    ScriptedHTTPServer server({{"HTTP/1.1 200 OK\nContent-Length: 2\n\nok"}});
    HTTPClientSession session("127.0.0.1", server.port());
    HTTPResponse response;
    EXPECT_EQ(get(session, "/", response), "ok");
}

TEST(HTTPClientSessionTest, AHeadLineOverTheLimitNamesIt)
{
    // The value of 9000 characters exceeds the limit of 8192 named in the message, while the
    // longest line of the test above stays just under it.
    ScriptedHTTPServer server({{"HTTP/1.1 200 OK\r\nX-Pad: " + std::string(9000, 'p') + "\r\n\r\n"}});
    HTTPClientSession session("127.0.0.1", server.port());
    HTTPResponse response;
    try
    {
        get(session, "/", response);
        FAIL() << "no exception";
    }
    catch (const MessageException& exc)
    {
        EXPECT_EQ(exc.message(), "Field value longer than 8192 bytes");
    }
}

TEST(HTTPClientSessionTest, ABodyCutShortThrows)
{
    // A lost byte is an error, never the end of the body.
    const char* replies[] = {
        "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nhello",
        "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n",
        "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhel",
        "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\nT: 1\r\n",
        "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n0x5\r\nhello\r\n0\r\n\r\n",
    };
    for (const char* reply : replies)
    {
        SCOPED_TRACE(reply);
        // The close turns the absent bytes into an error at once; on an open connection the client
        // would go on waiting for them.
        ScriptedHTTPServer server({{reply, ScriptedHTTPServer::End::CLOSE}});
        HTTPClientSession session("127.0.0.1", server.port());
        HTTPResponse response;
        EXPECT_THROW(get(session, "/", response), MessageException);
    }
    // The same on a kept connection whose body streams of both kinds served
    // a whole body before: a stream made ready again still counts its bytes.
    for (const char* reply : replies)
    {
        SCOPED_TRACE(reply);
        // One sized and one chunked body come first, so both kinds of stream have been used by the
        // time the broken reply arrives.
        ScriptedHTTPServer server({{"HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nwhole"},
                                   {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
                                    "5\r\nwhole\r\n0\r\n\r\n"},
                                   {reply, ScriptedHTTPServer::End::CLOSE}});
        HTTPClientSession session("127.0.0.1", server.port());
        session.setKeepAlive(true);
        HTTPResponse response;
        EXPECT_EQ(get(session, "/1", response), "whole");
        EXPECT_EQ(get(session, "/2", response), "whole");
        EXPECT_THROW(get(session, "/3", response), MessageException);
        // Proves that the third exchange ran on the kept connection; a reconnect would make the
        // check pass without testing the reused streams.
        EXPECT_EQ(server.connections(), 1);
    }
}

TEST(HTTPClientSessionTest, NoResponseAtAllFails)
{
    // An empty reply followed by a close, on a connection that is new. The request is not tried
    // again here, unlike on a kept connection, where the server may just have ended its idle time.
    ScriptedHTTPServer server({{"", ScriptedHTTPServer::End::CLOSE}});
    HTTPClientSession session("127.0.0.1", server.port());
    HTTPResponse response;
    EXPECT_THROW(get(session, "/", response), NoMessageException);
    EXPECT_FALSE(session.connected());
}

TEST(HTTPClientSessionTest, InterimAnswersBeforeEachAnswerAreSkipped)
{
    // Each answer on the kept connection follows a 103; taken for the
    // answer, it would shift every later answer onto the wrong request.
    const std::string early = "HTTP/1.1 103 Early Hints\r\nLink: </a.css>; rel=preload\r\n\r\n";
    // The second answer has two interim ones before it, so skipping just one would not be enough.
    ScriptedHTTPServer server({{early + "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nfirst"},
                               {early + early + "HTTP/1.1 201 Created\r\nContent-Length: 6\r\n\r\nsecond"}});
    HTTPClientSession session("127.0.0.1", server.port());
    session.setKeepAlive(true);
    HTTPResponse response;
    EXPECT_EQ(get(session, "/1", response), "first");
    EXPECT_EQ(response.getStatus(), HTTPResponse::HTTP_OK);
    EXPECT_EQ(get(session, "/2", response), "second");
    EXPECT_EQ(response.getStatus(), HTTPResponse::HTTP_CREATED);
    EXPECT_EQ(server.connections(), 1);
}

TEST(HTTPClientSessionTest, InterimAnswersAreBoundedInNumberAndTime)
{
    const std::string interim = "HTTP/1.1 100 Continue\r\n\r\n";
    {
        std::string endless;
        // One more than the limit, with a good answer behind them. The server sends everything
        // that is needed, so only the count can make this fail.
        for (int i = 0; i < HTTPClientSession::MAX_INTERIM_RESPONSES + 1; ++i)
            endless += interim;
        ScriptedHTTPServer server({{endless + OK_EMPTY}});
        HTTPClientSession session("127.0.0.1", server.port());
        HTTPResponse response;
        EXPECT_THROW(get(session, "/", response), MessageException);
        EXPECT_FALSE(session.connected());
    }
    // Fewer of them, but slower than the session's timeout allows in all.
    Kivo::Test::LoopbackConnection<> connection;
    HTTPClientSession session(connection.client);
    session.setKeepAlive(true);
    // 200 milliseconds, while the peer sends something about every 50. No single wait comes near
    // the limit, so a timeout counted anew for each interim answer would never strike.
    session.setTimeout(Timespan(0, 200000));
    HTTPRequest request(HTTPRequest::HTTP_GET, "/", HTTPMessage::HTTP_1_1);
    session.sendRequest(request);
    // Shared by both threads, hence atomic. It lets the peer stop soon after the timeout and
    // spares the rest of its 20 rounds, about a second in all.
    std::atomic<bool> done{false};
    std::thread peer(
        [&]
        {
            for (int i = 0; i < 20 && !done; ++i)
            {
                connection.accepted.sendBytes(interim.data(), static_cast<int>(interim.size()));
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        });
    HTTPResponse response;
    // A wrong or absent exception is recorded without leaving the test, so the join below is
    // reached in any case.
    EXPECT_THROW(session.receiveResponse(response), TimeoutException);
    done = true;
    peer.join();
}

TEST(HTTPClientSessionTest, ConnectionReuse)
{
    struct Case
    {
        const char* name;
        bool keepAlive;
        const char* firstReply;
        // How long an idle connection may still be used again; zero means without limit, as the
        // row "no idle limit" shows.
        Timespan keepAliveTimeout;
        int connections;
        long long wallClockStep = 0; // microseconds, between the requests
    };
    const long long hour = 3600LL * 1000 * 1000;
    // The connection count tells the outcome: 1 where the second request used the first one's
    // connection, 2 where it opened its own. An HTTP/1.0 answer and one saying close both end
    // reuse, although the client asked to keep the connection.
    const Case cases[] = {
        {"keep-alive off", false, "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n", Timespan(8, 0), 2},
        {"kept", true, "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n", Timespan(8, 0), 1},
        {"HTTP/1.0 server", true, "HTTP/1.0 200 OK\r\nContent-Length: 0\r\n\r\n", Timespan(8, 0), 2},
        {"server says close", true, "HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: 0\r\n\r\n",
         Timespan(8, 0), 2},
        {"idle too long", true, "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n", Timespan(0, 1000), 2},
        {"no idle limit", true, "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n", Timespan(0), 1},
        // The keep-alive expiry runs on the monotonic clock.
        {"kept, wall clock set an hour on", true, "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n",
         Timespan(8, 0), 1, hour},
        {"idle too long, wall clock set an hour back", true, "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n",
         Timespan(0, 1000), 2, -hour},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ScriptedHTTPServer server({{c.firstReply}, {OK_EMPTY}});
        HTTPClientSession session("127.0.0.1", server.port());
        session.setKeepAlive(c.keepAlive);
        session.setKeepAliveTimeout(c.keepAliveTimeout);
        HTTPResponse response;
        get(session, "/1", response);
        // Five milliseconds are past the limit of one millisecond in the idle rows and far below
        // the eight seconds of the others.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // Shifts the wall clock between the two requests and stays in scope for the second.
        // Measured on that clock, an hour forward would expire a good connection, and an hour back
        // would revive one idle for too long.
        Kivo::Test::WallClockStep step(c.wallClockStep);
        get(session, "/2", response);
        EXPECT_EQ(response.getStatus(), HTTPResponse::HTTP_OK);
        EXPECT_EQ(server.requests().size(), 2u);
        EXPECT_EQ(server.connections(), c.connections);
        // The field is there just when keep-alive is off, so this one comparison covers both
        // cases.
        EXPECT_EQ(contains(server.request(1), "Connection: Close\r\n"), !c.keepAlive);
    }
}

TEST(HTTPClientSessionTest, BodyStreamsOfOneExchangeLeaveNothingToTheNext)
{
    // Each exchange's body streams start as new ones do, whatever the last
    // body of their kind left in its stream: format, width, fill, state.
    const std::string chunkedReply =
        "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\n10 20\r\n0\r\n\r\n";
    const std::string sizedReply = "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\n10 20";
    struct Exchange
    {
        bool chunkedRequest;
        // Refers to the strings above and copies nothing, so they must outlive the table.
        const std::string& reply;
    };
    // Ordered so that each kind of stream is used twice: chunked requests in rounds 0 and 1, sized
    // ones in 2 and 3, chunked replies in 0 and 3, sized ones in 1 and 2.
    const Exchange exchanges[] = {
        {true, chunkedReply}, {true, sizedReply}, {false, sizedReply}, {false, chunkedReply}};
    std::vector<ScriptedHTTPServer::Reply> replies;
    for (const Exchange& exchange : exchanges)
        replies.push_back({exchange.reply});
    ScriptedHTTPServer server(replies);
    HTTPClientSession session("127.0.0.1", server.port());
    session.setKeepAlive(true);
    // Both buffers live outside the loop, so that they still exist when a later round starts with
    // streams that were pointed at them.
    std::stringbuf sink;
    std::stringbuf elsewhere;
    for (std::size_t i = 0; i < std::size(exchanges); ++i)
    {
        SCOPED_TRACE(i);
        HTTPRequest request(HTTPRequest::HTTP_POST, "/", HTTPMessage::HTTP_1_1);
        if (exchanges[i].chunkedRequest)
            request.setChunkedTransferEncoding(true);
        else
            request.setContentLength(8);
        std::ostream& body = session.sendRequest(request);
        // Makes the 8 characters "255 1.25", the length stated for the sized requests. It is
        // written before the format is changed, so it shows what the round before has left behind.
        body << 255 << ' ' << 1.25;
        // Left over, these settings would turn the next round's 255 into ff padded with seven
        // asterisks, and 1.25 into 1.
        body << std::hex << std::setfill('*') << std::setw(9) << std::setprecision(1);
        // Had this state survived, the next body of the same kind would be dropped without a word.
        body.setstate(std::ios::failbit);
        if (i == 0)
            body.rdbuf(&sink);
        HTTPResponse response;
        std::istream& in = session.receiveResponse(response);
        int a = 0;
        int b = 0;
        in >> a >> b;
        // The body is "10 20". Were the stream still set to hexadecimal by an earlier round, the
        // numbers would come out as 16 and 32.
        EXPECT_EQ(a, 10);
        EXPECT_EQ(b, 20);
        // Reading the second number runs into the end of the body, so this flag too has to be gone
        // when the stream is used again.
        EXPECT_TRUE(in.eof());
        in >> std::hex;
        in.setstate(std::ios::failbit);
        // A stream a caller gave another buffer is not the session's any
        // more: the next body of its kind must not go there.
        if (i == 1)
            in.rdbuf(&elsewhere);
        const std::string sent = server.request(i);
        // The separate writes are gathered into one chunk of 8 bytes; the redirected stream must
        // neither lose them nor add to them.
        EXPECT_EQ(sent.substr(sent.find("\r\n\r\n") + 4),
                  exchanges[i].chunkedRequest ? "8\r\n255 1.25\r\n0\r\n\r\n" : "255 1.25");
    }
    // The streams were really handed on: with a new connection in between, the rounds would prove
    // less.
    EXPECT_EQ(server.connections(), 1);
}

TEST(HTTPClientSessionTest, AnUnfinishedBodyIsReadAwayOrItsConnectionLeft)
{
    // After the three bytes the test reads, 9997 bytes more than the session is willing to read
    // away are still left.
    const std::string big(HTTPClientSession::MAX_DRAIN_LENGTH + 10000, 'b');
    struct Case
    {
        const char* name;
        std::string firstReply;
        ScriptedHTTPServer::End end;
        std::streamsize bytesRead;
        // 1 means the rest was read away and the connection used again, 2 that the session gave it
        // up and opened another.
        int connections;
    };
    // The rest is worth reading only while it is short and its end can be found. After the bad
    // chunk size zz comes text that looks like an answer; taken for one, it would be credited to
    // the second request.
    const Case cases[] = {
        {"rest of a length", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n0123456789",
         ScriptedHTTPServer::End::KEEP, 3, 1},
        {"rest of chunks",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n2\r\n!!\r\n0\r\n\r\n",
         ScriptedHTTPServer::End::KEEP, 2, 1},
        {"nothing read", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello", ScriptedHTTPServer::End::KEEP,
         0, 1},
        {"rest too long",
         "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(big.size()) + "\r\n\r\n" + big,
         ScriptedHTTPServer::End::KEEP, 3, 2},
        {"malformed chunks",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\nHTTP/1.1 200 OK\r\n\r\n",
         ScriptedHTTPServer::End::KEEP, 0, 2},
        {"body up to the end of the connection", "HTTP/1.1 200 OK\r\n\r\nall of it",
         ScriptedHTTPServer::End::CLOSE, 100, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ScriptedHTTPServer server(
            {{c.firstReply, c.end}, {"HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok"}});
        HTTPClientSession session("127.0.0.1", server.port());
        session.setKeepAlive(true);
        HTTPRequest first(HTTPRequest::HTTP_GET, "/1", HTTPMessage::HTTP_1_1);
        session.sendRequest(first);
        HTTPResponse response;
        std::istream& body = session.receiveResponse(response);
        char buffer[100];
        // The last row asks for 100 bytes but gets just the nine of "all of it", so its stream has
        // met the end of the connection.
        if (c.bytesRead > 0)
            body.read(buffer, c.bytesRead);
        // Sending this request is what makes the session deal with the old body, and the text
        // shows that the answer is the right one.
        EXPECT_EQ(get(session, "/2", response), "ok");
        EXPECT_EQ(server.connections(), c.connections);
        EXPECT_TRUE(contains(server.request(1), "GET /2 "));
    }
}

TEST(HTTPClientSessionTest, KeptConnectionResetByServerIsReopenedOnce)
{
    // The second reply can be served only on another connection, because the first one is reset
    // straight after its answer.
    ScriptedHTTPServer server({{OK_EMPTY, ScriptedHTTPServer::End::RESET}, {OK_EMPTY}});
    HTTPClientSession session("127.0.0.1", server.port());
    session.setKeepAlive(true);
    HTTPResponse response;
    get(session, "/1", response);
    // The reset has arrived once the socket turns readable.
    ASSERT_TRUE(Kivo::Test::waitUntil(
        [&] { return session.socket().poll(Timespan(0), Socket::SELECT_READ | Socket::SELECT_ERROR); }));
    get(session, "/2", response);
    EXPECT_EQ(response.getStatus(), HTTPResponse::HTTP_OK);
    // Exactly two: the session replaces the dead connection once and keeps the new one.
    EXPECT_EQ(server.connections(), 2);
    EXPECT_TRUE(contains(server.request(1), "GET /2 "));
}

TEST(HTTPClientSessionTest, AConnectionAskedToCloseIsNotReusedOnceKeepAliveIsOn)
{
    // The first request says "close": its connection is done, even where the
    // server has not closed it yet and keep-alive is on for the next one.
    ScriptedHTTPServer server({{OK_EMPTY}, {OK_EMPTY}});
    HTTPClientSession session("127.0.0.1", server.port());
    HTTPResponse response;
    get(session, "/1", response);
    session.setKeepAlive(true);
    get(session, "/2", response);
    // The server's first reply leaves its end open, so it is the session that has to remember
    // having said close.
    EXPECT_EQ(server.connections(), 2);
}

TEST(HTTPClientSessionTest, KeptConnectionClosedWhileIdleIsReopened)
{
    // The server closes a kept connection after its idle time, without
    // saying so in the answer; every method goes on a new connection then.
    for (const char* method : {"GET", "POST"})
    {
        SCOPED_TRACE(method);
        ScriptedHTTPServer server({{OK_EMPTY, ScriptedHTTPServer::End::CLOSE}, {OK_EMPTY}});
        HTTPClientSession session("127.0.0.1", server.port());
        session.setKeepAlive(true);
        HTTPResponse response;
        get(session, "/1", response);
        // A closed connection turns readable. Without this wait the request could overtake the
        // close, and a POST lost in that way would not be sent again.
        ASSERT_TRUE(
            Kivo::Test::waitUntil([&] { return session.socket().poll(Timespan(0), Socket::SELECT_READ); }));
        HTTPRequest request(method, "/2", HTTPMessage::HTTP_1_1);
        // Both methods carry the same four bytes, so the GET shows as well that a body reaches the
        // new connection whole.
        request.setContentLength(4);
        session.sendRequest(request) << "body";
        EXPECT_EQ(readAll(session.receiveResponse(response)), "");
        EXPECT_EQ(response.getStatus(), HTTPResponse::HTTP_OK);
        EXPECT_EQ(server.connections(), 2);
    }
}

TEST(HTTPClientSessionTest, ARequestGivenUpBeforeItsResponseIsNotCompletedBehindTheNext)
{
    // A body left half-written, sized or chunked, when the next request is
    // sent: the server never gets it as a whole request, and the next one
    // goes on a connection of its own.
    for (const bool chunked : {false, true})
    {
        SCOPED_TRACE(chunked ? "chunked" : "sized");
        ScriptedHTTPServer server({{OK_EMPTY}, {OK_EMPTY}});
        HTTPClientSession session("127.0.0.1", server.port());
        session.setKeepAlive(true);
        HTTPResponse response;
        get(session, "/1", response);
        HTTPRequest abandoned(HTTPRequest::HTTP_POST, "/abandoned", HTTPMessage::HTTP_1_1);
        if (chunked)
            abandoned.setChunkedTransferEncoding(true);
        else
            abandoned.setContentLength(10);
        // Four of the ten bytes announced, or chunks without the last one. Were the next request
        // written behind them, its first bytes would be taken for the rest of this body.
        session.sendRequest(abandoned) << "part";
        get(session, "/2", response);
        EXPECT_EQ(response.getStatus(), HTTPResponse::HTTP_OK);
        const std::vector<ScriptedHTTPServer::Request> requests = server.requests();
        // The server lists whole requests only, so the abandoned one must not appear: /1 and /2
        // are all there is.
        ASSERT_EQ(requests.size(), 2u);
        EXPECT_TRUE(contains(requests[1].text, "GET /2 "));
        EXPECT_NE(requests[0].connection, requests[1].connection);
    }
}

TEST(HTTPClientSessionTest, RequestOnAKeptConnectionThatBreaksGoesAgainOnlyWhenIdempotent)
{
    // The server takes the request and closes without a byte of answer:
    // RFC 9112 section 9.3.1 lets a client repeat an idempotent request, and
    // only that, on a new connection.
    struct Case
    {
        const char* method;
        bool repeated;
    };
    for (const Case& c : {Case{"GET", true}, Case{"DELETE", true}, Case{"POST", false}})
    {
        SCOPED_TRACE(c.method);
        // The first reply establishes the kept connection and the second breaks it without an
        // answer. The third is there for the repeat and stays unused for POST.
        ScriptedHTTPServer server({{OK_EMPTY}, {"", ScriptedHTTPServer::End::CLOSE}, {OK_EMPTY}});
        HTTPClientSession session("127.0.0.1", server.port());
        session.setKeepAlive(true);
        HTTPResponse response;
        get(session, "/1", response);
        HTTPRequest request(c.method, "/2", HTTPMessage::HTTP_1_1);
        session.sendRequest(request);
        if (c.repeated)
        {
            // The repeat happens inside receiveResponse, where the broken connection shows; the
            // caller notices nothing of it.
            EXPECT_EQ(readAll(session.receiveResponse(response)), "");
            EXPECT_EQ(response.getStatus(), HTTPResponse::HTTP_OK);
            EXPECT_EQ(server.connections(), 2);
            // Index 0 is /1, index 1 the try that got no answer, and index 2 the repeat.
            EXPECT_TRUE(contains(server.request(2), std::string(c.method) + " /2 "));
        }
        else
        {
            // The server may have acted on the POST before it closed, so the decision to send it
            // again is left to the caller.
            EXPECT_THROW(session.receiveResponse(response), NoMessageException);
        }
    }
}

TEST(HTTPClientSessionTest, HostFieldIsKept)
{
    ScriptedHTTPServer server({{OK_EMPTY}});
    HTTPClientSession session("127.0.0.1", server.port());
    HTTPRequest request(HTTPRequest::HTTP_GET, "/");
    // A host set by the caller wins over the address the session connects to, which is what
    // reaching one of several sites on the same server needs.
    request.setHost("virtual.example");
    session.sendRequest(request);
    HTTPResponse response;
    session.receiveResponse(response);
    EXPECT_TRUE(contains(server.request(0), "Host: virtual.example\r\n"));
}

TEST(HTTPClientSessionTest, ThroughProxy)
{
    struct Case
    {
        const char* username;
        const char* expectedAuthorization; // empty: none
    };
    // An empty user name means that no credentials are sent, even though a password is set in both
    // rows.
    const Case cases[] = {
        {"", ""},
        {"user", "Proxy-Authorization: Basic dXNlcjpzZWNyZXQ=\r\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.username);
        ScriptedHTTPServer proxy({{OK_EMPTY}});
        // Just the proxy is ever contacted. The origin's name goes into the request as text and
        // does not have to resolve.
        TestClientSession session("origin.example", 80);
        session.setProxy("127.0.0.1", proxy.port());
        session.setProxyCredentials(c.username, "secret");
        EXPECT_EQ(session.proxyRequestPrefix(), "http://origin.example:80");
        HTTPResponse response;
        get(session, "/doc", response);
        const std::string sent = proxy.request(0);
        // A proxy needs the full address in the request line, here with the port spelled out,
        // while the Host field below leaves out the default port 80.
        EXPECT_EQ(sent.substr(0, sent.find("\r\n")), "GET http://origin.example:80/doc HTTP/1.1");
        EXPECT_TRUE(contains(sent, "Host: origin.example\r\n"));
        // Looks at the first character: an empty expectation means that the field must be absent.
        EXPECT_EQ(contains(sent, "Proxy-Authorization"), *c.expectedAuthorization != 0);
        if (*c.expectedAuthorization)
        {
            EXPECT_TRUE(contains(sent, c.expectedAuthorization)) << sent;
        }
    }
}

TEST(HTTPClientSessionTest, ProxyTunnel)
{
    {
        // The answer states no length, since whatever follows its head already belongs to the
        // tunnel.
        ScriptedHTTPServer proxy({{"HTTP/1.1 200 Connection established\r\n\r\n"}});
        TestClientSession session("127.0.0.1", 8080);
        session.setProxy("127.0.0.1", proxy.port());
        session.setProxyCredentials("user", "secret");
        StreamSocket tunnel = session.proxyConnect();
        EXPECT_TRUE(tunnel.impl()->initialized());
        const std::string sent = proxy.request(0);
        // CONNECT names the host and port alone, without a scheme or a path.
        EXPECT_EQ(sent.substr(0, sent.find("\r\n")), "CONNECT 127.0.0.1:8080 HTTP/1.1");
        EXPECT_TRUE(contains(sent, "Proxy-Connection: keep-alive\r\n"));
        EXPECT_TRUE(contains(sent, "Proxy-Authorization: Basic "));
    }
    {
        ScriptedHTTPServer proxy({{"HTTP/1.1 407 Go Away\r\nContent-Length: 0\r\n\r\n"}});
        TestClientSession session("127.0.0.1", 8080);
        session.setProxy("127.0.0.1", proxy.port());
        try
        {
            session.proxyConnect();
            FAIL() << "no exception";
        }
        catch (const HTTPException& exc)
        {
            // The proxy's own reason is passed on, so the caller learns why the tunnel was
            // refused.
            EXPECT_EQ(exc.message(), "Cannot establish proxy connection: Go Away");
        }
    }
}

TEST(HTTPClientSessionTest, AddressesCannotChangeWhileConnected)
{
    ScriptedHTTPServer server({{OK_EMPTY}});
    HTTPClientSession session("127.0.0.1", server.port());
    // Needed for the checks below: without it the session would be free to close after the answer,
    // and the setters would have no connection to protect.
    session.setKeepAlive(true);
    HTTPResponse response;
    get(session, "/", response);
    ASSERT_TRUE(session.connected());

    struct Case
    {
        // Wraps the setter so that calls with different parameters fit into one table. It works on
        // the session by reference, which must therefore outlive the rows.
        std::function<void()> set;
        const char* message;
    };
    const Case cases[] = {
        {[&] { session.setHost("other"); }, "Cannot set the host for an already connected session"},
        {[&] { session.setPort(1); }, "Cannot set the port number for an already connected session"},
        {[&] { session.setProxy("proxy", 1); },
         "Cannot set the proxy host and port for an already connected session"},
        {[&] { session.setProxyHost("proxy"); },
         "Cannot set the proxy host for an already connected session"},
        {[&] { session.setProxyPort(1); },
         "Cannot set the proxy port number for an already connected session"},
    };
    for (const Case& c : cases)
    {
        try
        {
            c.set();
            // Does not end the test, so one setter that wrongly succeeds does not hide the others.
            ADD_FAILURE() << c.message;
        }
        catch (const IllegalStateException& exc)
        {
            EXPECT_EQ(exc.message(), c.message);
        }
    }
    // A refused setter must change nothing, so the values are still the ones from before the loop,
    // including the default proxy port.
    EXPECT_EQ(session.getHost(), "127.0.0.1");
    EXPECT_EQ(session.getPort(), server.port());
    EXPECT_EQ(session.getProxyHost(), "");
    EXPECT_EQ(session.getProxyPort(), 80);
    // The credentials are no part of the address, so they may change while the connection is open.
    session.setProxyCredentials("user", "pass");
    EXPECT_EQ(session.getProxyUsername(), "user");

    // Closes the connection, after which the address can be changed again. No request follows, so
    // the host named other is never contacted.
    session.reset();
    EXPECT_FALSE(session.connected());
    session.setHost("other");
    EXPECT_EQ(session.getHost(), "other");
}

TEST(HTTPClientSessionTest, Defaults)
{
    HTTPClientSession session;
    EXPECT_EQ(session.getHost(), "");
    EXPECT_EQ(session.getPort(), 80);
    EXPECT_EQ(session.getProxyPort(), 80);
    EXPECT_EQ(session.getKeepAliveTimeout(), Timespan(8, 0));
    EXPECT_FALSE(session.getKeepAlive());
    EXPECT_FALSE(session.secure());

    // Takes host and port from the address but does not connect, so nothing has to listen on that
    // port.
    HTTPClientSession fromAddress(SocketAddress("127.0.0.1", 8080));
    EXPECT_EQ(fromAddress.getHost(), "127.0.0.1");
    EXPECT_EQ(fromAddress.getPort(), 8080);
}
