#include "kivo/exception.h"
#include "kivo/net/httpclientsession.h"
#include "kivo/net/httprequest.h"
#include "kivo/net/httpresponse.h"
#include "kivo/net/netexception.h"
#include "kivo/net/serversocket.h"
#include "kivo/net/streamsocket.h"
#include "kivo/streamcopier.h"
#include "kivo/testsupport/waituntil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace Kivo;
using namespace Kivo::Net;

namespace
{

// One request as the server received it, head and body; empty when the
// client closed without sending one. The body is read by Content-Length, up
// to the last chunk when chunked, or up to the client's shutdown when a POST
// has neither.
std::string receiveRequest(StreamSocket& socket)
{
    std::string text;
    char ch;
    while (text.find("\r\n\r\n") == std::string::npos)
    {
        if (socket.receiveBytes(&ch, 1) != 1)
            return text;
        text += ch;
    }
    std::string::size_type pos = text.find("Content-Length: ");
    if (text.find("Transfer-Encoding: chunked") != std::string::npos)
    {
        while (text.compare(text.size() - 5, 5, "0\r\n\r\n") != 0 && socket.receiveBytes(&ch, 1) == 1)
            text += ch;
        return text;
    }
    bool untilShutdown = pos == std::string::npos && text.compare(0, 5, "POST ") == 0;
    std::size_t length = pos == std::string::npos ? 0 : std::stoul(text.substr(pos + 16));
    std::size_t size = text.size() + length;
    while (untilShutdown || text.size() < size)
    {
        if (socket.receiveBytes(&ch, 1) != 1)
            break;
        text += ch;
    }
    return text;
}

void sendText(StreamSocket& socket, const std::string& text)
{
    socket.sendBytes(text.data(), int(text.size()));
}

// A loopback server that runs a script on each accepted connection, one
// connection after the other, and keeps what the script records.
class ScriptedServer
{
public:
    typedef std::function<void(ScriptedServer&, StreamSocket&)> Script;

    explicit ScriptedServer(const Script& script)
        : _listener(SocketAddress("127.0.0.1", 0)), _script(script), _stop(false), _connections(0),
          _thread([this] { run(); })
    {
    }

    ~ScriptedServer()
    {
        _stop = true;
        _thread.join();
    }

    UInt16 port() const { return _listener.address().port(); }
    int connections() const { return _connections; }

    // Serves requests on the connection until the client closes it, each
    // with the same answer.
    void answerEach(StreamSocket& socket, const std::string& answer)
    {
        std::string request;
        while (!(request = receiveRequest(socket)).empty())
        {
            record(request);
            sendText(socket, answer);
        }
    }

    void record(const std::string& request)
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _requests.push_back(request);
    }

    std::vector<std::string> requests()
    {
        std::lock_guard<std::mutex> lock(_mutex);
        return _requests;
    }

private:
    void run()
    {
        while (!_stop)
        {
            if (_listener.poll(Timespan(0, 20000), Socket::SELECT_READ))
            {
                StreamSocket socket = _listener.acceptConnection();
                socket.setReceiveTimeout(Timespan(10, 0));
                ++_connections;
                try
                {
                    _script(*this, socket);
                }
                catch (const Exception&)
                {
                    // The client went away; the test sees what it got.
                }
            }
        }
    }

    ServerSocket _listener;
    Script _script;
    std::atomic<bool> _stop;
    std::atomic<int> _connections;
    std::mutex _mutex;
    std::vector<std::string> _requests;
    std::thread _thread;
};

const std::string KEPT_OK = "HTTP/1.1 200 OK\r\nConnection: Keep-Alive\r\nContent-Length: 2\r\n\r\nok";

// Sends the request and returns the response body.
std::string roundTrip(HTTPClientSession& session, HTTPRequest& request, HTTPResponse& response)
{
    session.sendRequest(request);
    std::string body;
    StreamCopier::copyToString(session.receiveResponse(response), body);
    return body;
}

} // namespace

TEST(HTTPClientSession, WithoutKeepAliveEveryRequestHasItsOwnConnection)
{
    ScriptedServer server([](ScriptedServer& s, StreamSocket& socket) { s.answerEach(socket, KEPT_OK); });
    HTTPClientSession session("127.0.0.1", server.port());
    for (int i = 0; i < 2; ++i)
    {
        HTTPRequest request(HTTPRequest::HTTP_GET, "/n", HTTPMessage::HTTP_1_1);
        HTTPResponse response;
        EXPECT_EQ("ok", roundTrip(session, request, response));
    }
    EXPECT_EQ(2, server.connections());
    std::string host = "127.0.0.1:" + std::to_string(server.port());
    for (const std::string& request : server.requests())
        EXPECT_EQ("GET /n HTTP/1.1\r\nConnection: Close\r\nHost: " + host + "\r\n\r\n", request);

    // A Host field of the caller's stays.
    HTTPRequest request(HTTPRequest::HTTP_GET, "/", HTTPMessage::HTTP_1_1);
    request.setHost("example.org");
    HTTPResponse response;
    roundTrip(session, request, response);
    EXPECT_NE(std::string::npos, server.requests().back().find("Host: example.org\r\n"));
}

TEST(HTTPClientSession, KeepsTheConnectionWhileBothSidesAgree)
{
    std::atomic<bool> closeNext{false};
    ScriptedServer server(
        [&](ScriptedServer& s, StreamSocket& socket)
        {
            std::string request;
            while (!(request = receiveRequest(socket)).empty())
            {
                s.record(request);
                sendText(socket, closeNext ? "HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nok" : KEPT_OK);
            }
        });
    HTTPClientSession session("127.0.0.1", server.port());
    session.setKeepAlive(true);
    auto get = [&]
    {
        HTTPRequest request(HTTPRequest::HTTP_GET, "/", HTTPMessage::HTTP_1_1);
        HTTPResponse response;
        return roundTrip(session, request, response);
    };
    EXPECT_EQ("ok", get());
    EXPECT_EQ("ok", get());
    EXPECT_EQ(1, server.connections());
    EXPECT_EQ(std::string::npos, server.requests()[0].find("Connection:"));

    // An HTTP/1.0 answer without keep-alive: the next request reconnects.
    closeNext = true;
    EXPECT_EQ("ok", get());
    closeNext = false;
    EXPECT_EQ("ok", get());
    EXPECT_EQ(2, server.connections());

    // An idle time of the keep-alive timeout or more: reconnect too.
    session.setKeepAliveTimeout(Timespan(0));
    EXPECT_EQ("ok", get());
    EXPECT_EQ(3, server.connections());
}

TEST(HTTPClientSession, ChoosesTheResponseBodyByMethodStatusAndHead)
{
    struct Case
    {
        const char* name;
        std::string method;
        std::string answer;
        HTTPResponse::HTTPStatus status;
        std::string body;
    };
    const Case cases[] = {
        {"length", "GET", "HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\nabcdef", HTTPResponse::HTTP_OK, "abc"},
        {"HEAD has no body", "HEAD", "HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\nabc", HTTPResponse::HTTP_OK,
         ""},
        {"204 has no body", "GET", "HTTP/1.1 204 No Content\r\nContent-Length: 3\r\n\r\nabc",
         HTTPResponse::HTTP_NO_CONTENT, ""},
        {"304 has no body", "GET", "HTTP/1.1 304 Not Modified\r\n\r\nabc", HTTPResponse::HTTP_NOT_MODIFIED,
         ""},
        {"101 has no body", "GET", "HTTP/1.1 101 Switching Protocols\r\n\r\nabc",
         HTTPResponse::HTTP_SWITCHING_PROTOCOLS, ""},
        {"100 is skipped", "GET",
         "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok", HTTPResponse::HTTP_OK,
         "ok"},
        {"chunked wins over length", "GET",
         "HTTP/1.1 200 OK\r\nContent-Length: 1\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n0\r\n\r\n",
         HTTPResponse::HTTP_OK, "abc"},
        {"up to the end of the connection", "GET", "HTTP/1.0 200 OK\r\n\r\nto the end", HTTPResponse::HTTP_OK,
         "to the end"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ScriptedServer server(
            [&](ScriptedServer&, StreamSocket& socket)
            {
                receiveRequest(socket);
                sendText(socket, c.answer);
            });
        HTTPClientSession session("127.0.0.1", server.port());
        HTTPRequest request(c.method, "/", HTTPMessage::HTTP_1_1);
        HTTPResponse response;
        EXPECT_EQ(c.body, roundTrip(session, request, response));
        EXPECT_EQ(c.status, response.getStatus());
    }
}

TEST(HTTPClientSession, RefusesAResponseLengthThatIsNotANumber)
{
    for (const std::string length : {"-2", "99999999999999999999", "2x"})
    {
        SCOPED_TRACE(length);
        ScriptedServer server(
            [&](ScriptedServer&, StreamSocket& socket)
            {
                receiveRequest(socket);
                sendText(socket, "HTTP/1.1 200 OK\r\nContent-Length: " + length + "\r\n\r\nok");
            });
        HTTPClientSession session("127.0.0.1", server.port());
        HTTPRequest request(HTTPRequest::HTTP_GET, "/", HTTPMessage::HTTP_1_1);
        HTTPResponse response;
        session.sendRequest(request);
        EXPECT_THROW(session.receiveResponse(response), MessageException);
        EXPECT_FALSE(session.connected());
    }
}

TEST(HTTPClientSession, SendsRequestBodiesAsTheirHeadSays)
{
    ScriptedServer server(
        [](ScriptedServer& s, StreamSocket& socket)
        {
            s.record(receiveRequest(socket));
            sendText(socket, "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n");
        });
    HTTPClientSession session("127.0.0.1", server.port());
    HTTPResponse response;

    HTTPRequest sized(HTTPRequest::HTTP_POST, "/", HTTPMessage::HTTP_1_1);
    sized.setContentLength(3);
    std::ostream& sizedBody = session.sendRequest(sized);
    sizedBody << "abcdef" << std::flush;
    EXPECT_TRUE(sizedBody.bad()); // no more than the declared length goes out
    session.receiveResponse(response);

    HTTPRequest chunked(HTTPRequest::HTTP_POST, "/", HTTPMessage::HTTP_1_1);
    chunked.setChunkedTransferEncoding(true);
    session.sendRequest(chunked) << "abc";
    session.receiveResponse(response);

    HTTPRequest unsized(HTTPRequest::HTTP_POST, "/", HTTPMessage::HTTP_1_1);
    session.sendRequest(unsized) << "up to the shutdown";
    session.receiveResponse(response);

    std::vector<std::string> requests = server.requests();
    ASSERT_EQ(3u, requests.size());
    std::string::size_type body = requests[0].find("\r\n\r\n") + 4;
    EXPECT_EQ("abc", requests[0].substr(body));
    EXPECT_NE(std::string::npos, requests[1].find("Transfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n0\r\n\r\n"));
    EXPECT_EQ("up to the shutdown", requests[2].substr(requests[2].find("\r\n\r\n") + 4));
}

TEST(HTTPClientSession, ProxiedRequestsCarryTheAbsoluteURIAndProxyCredentials)
{
    ScriptedServer server([](ScriptedServer& s, StreamSocket& socket) { s.answerEach(socket, KEPT_OK); });
    HTTPClientSession session("origin.invalid");
    session.setProxy("127.0.0.1", server.port());
    HTTPRequest request(HTTPRequest::HTTP_GET, "/path", HTTPMessage::HTTP_1_1);
    HTTPResponse response;
    EXPECT_EQ("ok", roundTrip(session, request, response));
    EXPECT_EQ(
        "GET http://origin.invalid:80/path HTTP/1.1\r\nConnection: Close\r\nHost: origin.invalid\r\n\r\n",
        server.requests().back());

    session.setProxyCredentials("user", "secret");
    HTTPRequest withCredentials(HTTPRequest::HTTP_GET, "/", HTTPMessage::HTTP_1_1);
    roundTrip(session, withCredentials, response);
    EXPECT_NE(std::string::npos,
              server.requests().back().find("Proxy-Authorization: Basic dXNlcjpzZWNyZXQ=\r\n"));
}

TEST(HTTPClientSession, HostAndProxyAreFixedWhileConnected)
{
    ScriptedServer server([](ScriptedServer& s, StreamSocket& socket) { s.answerEach(socket, KEPT_OK); });
    HTTPClientSession session("127.0.0.1", server.port());
    session.setKeepAlive(true);
    HTTPRequest request(HTTPRequest::HTTP_GET, "/", HTTPMessage::HTTP_1_1);
    HTTPResponse response;
    roundTrip(session, request, response);
    ASSERT_TRUE(session.connected());

    const std::pair<const char*, std::function<void()>> setters[] = {
        {"Cannot set the host for an already connected session", [&] { session.setHost("other"); }},
        {"Cannot set the port number for an already connected session", [&] { session.setPort(1); }},
        {"Cannot set the proxy host and port for an already connected session",
         [&] { session.setProxy("proxy", 1); }},
        {"Cannot set the proxy host for an already connected session",
         [&] { session.setProxyHost("proxy"); }},
        {"Cannot set the proxy port number for an already connected session",
         [&] { session.setProxyPort(1); }},
    };
    for (const auto& setter : setters)
    {
        try
        {
            setter.second();
            ADD_FAILURE() << setter.first;
        }
        catch (const IllegalStateException& exc)
        {
            EXPECT_EQ(setter.first, exc.message());
        }
    }
    EXPECT_EQ("127.0.0.1", session.getHost());
    EXPECT_EQ("", session.getProxyHost());
    session.setProxyCredentials("user", "secret");
    EXPECT_EQ("user", session.getProxyUsername());

    session.reset();
    session.setHost("other");
    EXPECT_EQ("other", session.getHost());
}

TEST(HTTPClientSession, ReconnectsWhenTheServerClosedTheKeptConnection)
{
    ScriptedServer server(
        [](ScriptedServer& s, StreamSocket& socket)
        {
            s.record(receiveRequest(socket));
            sendText(socket, KEPT_OK);
        });
    HTTPClientSession session("127.0.0.1", server.port());
    session.setKeepAlive(true);
    for (int i = 0; i < 3; ++i)
    {
        HTTPRequest request(HTTPRequest::HTTP_GET, "/", HTTPMessage::HTTP_1_1);
        HTTPResponse response;
        EXPECT_EQ("ok", roundTrip(session, request, response));
        // The server has closed once it answered.
        ASSERT_TRUE(Kivo::Test::waitUntil([&] { return server.connections() == i + 1; }));
        ASSERT_TRUE(session.socket().poll(Timespan(10, 0), Socket::SELECT_READ));
    }
    EXPECT_EQ(3u, server.requests().size());
}

namespace
{

// Opens its tunnel in public.
class TunnelSession : public HTTPClientSession
{
public:
    using HTTPClientSession::HTTPClientSession;
    using HTTPClientSession::proxyConnect;
};

} // namespace

TEST(HTTPClientSession, TunnelsThroughTheProxyWithConnect)
{
    std::atomic<bool> refuse{false};
    ScriptedServer proxy(
        [&](ScriptedServer& s, StreamSocket& socket)
        {
            s.record(receiveRequest(socket));
            if (refuse)
            {
                sendText(socket, "HTTP/1.1 407 Proxy Authentication Required\r\nContent-Length: 0\r\n\r\n");
                return;
            }
            sendText(socket, "HTTP/1.1 200 Connection established\r\n\r\n");
            char buffer[4];
            int n = socket.receiveBytes(buffer, sizeof(buffer));
            socket.sendBytes(buffer, n);
        });
    // The target is named by its address, which the client resolves itself.
    TunnelSession session("127.0.0.1", 8080);
    session.setProxy("127.0.0.1", proxy.port());
    session.setProxyCredentials("user", "secret");
    StreamSocket tunnel = session.proxyConnect();
    EXPECT_EQ("CONNECT 127.0.0.1:8080 HTTP/1.1\r\nHost: 127.0.0.1\r\n"
              "Proxy-Authorization: Basic dXNlcjpzZWNyZXQ=\r\nProxy-Connection: keep-alive\r\n\r\n",
              proxy.requests().back());
    tunnel.setReceiveTimeout(Timespan(10, 0));
    tunnel.sendBytes("ping", 4);
    char buffer[4];
    ASSERT_EQ(4, tunnel.receiveBytes(buffer, 4));
    EXPECT_EQ("ping", std::string(buffer, 4));
    tunnel.close();

    refuse = true;
    try
    {
        session.proxyConnect();
        ADD_FAILURE() << "no exception";
    }
    catch (const HTTPException& exc)
    {
        EXPECT_EQ("Cannot establish proxy connection: Proxy Authentication Required", exc.message());
    }
}
