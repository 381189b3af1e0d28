/*
 * Runs HTTPMUServer and HTTPMUClient over real UDP sockets on loopback. In the server tests a
 * plain socket sends raw datagrams, the server's loop asks RecordingFactory for a handler, and the
 * handler stores what it was given back in the factory, where the test polls for it. In the client
 * tests a plain socket receives what the client sends, and the test compares the bytes. The loop
 * records while the test reads, so the records are kept under a mutex.
 */
#include "kivo/errorhandler.h"
#include "kivo/mutex.h"
#include "kivo/net/httprequest.h"
#include "kivo/net/httpresponse.h"
#include "kivo/testsupport/waituntil.h"
#include "kivo/upnp/ssdp/httpmuclient.h"
#include "kivo/upnp/ssdp/httpmumessagehandler.h"
#include "kivo/upnp/ssdp/httpmuserver.h"

#include "errorcollector.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

using namespace Kivo;
using namespace Kivo::Net;
using namespace Kivo::UPnP::SSDP;

namespace
{

// What a handler saw of one datagram.
struct Received
{
    std::string kind; // "request" or "response"
    std::string startLine;
    std::string host;
    std::string sender;
    std::string body;
};

// Lets a datagram choose its own outcome by a header field: X-Drop makes the factory decline it,
// X-Fail makes it throw, and otherwise a handler records the message.
class RecordingFactory : public HTTPMUMessageHandlerFactory
{
public:
    HTTPMUMessageHandler* createMessageHandler(const HTTPMessage& message) override
    {
        if (message.has("X-Drop"))
            return nullptr;
        if (message.has("X-Fail"))
            throw IllegalStateException("factory refuses");
        return new Handler(*this);
    }

    // Returns a copy made under the lock, so a test can index it while the server's loop goes on
    // adding.
    std::vector<Received> received()
    {
        FastMutex::ScopedLock lock(_mutex);
        return _received;
    }

    std::size_t count()
    {
        FastMutex::ScopedLock lock(_mutex);
        return _received.size();
    }

private:
    class Handler : public HTTPMUMessageHandler
    {
    public:
        // Keeps a reference only, so the factory must outlive its handlers.
        explicit Handler(RecordingFactory& owner) : _owner(owner) {}

        void handleRequest(const HTTPRequest& request, const SocketAddress& sender,
                           std::istream& body) override
        {
            // The default keeps a message without HOST from being an error; it is recorded with an
            // empty host.
            _owner.add({"request", request.getMethod() + " " + request.getURI(), request.get("HOST", ""),
                        sender.toString(), readAll(body)});
        }

        void handleResponse(const HTTPResponse& response, const SocketAddress& sender,
                            std::istream& body) override
        {
            _owner.add({"response", std::to_string(response.getStatus()) + " " + response.getReason(),
                        response.get("HOST", ""), sender.toString(), readAll(body)});
        }

    private:
        static std::string readAll(std::istream& istr)
        {
            // Stream buffer iterators keep white space, which formatted reading would skip, and
            // give an empty string for an empty body.
            return std::string(std::istreambuf_iterator<char>(istr), std::istreambuf_iterator<char>());
        }

        RecordingFactory& _owner;
    };

    void add(const Received& r)
    {
        FastMutex::ScopedLock lock(_mutex);
        _received.push_back(r);
    }

    FastMutex _mutex;
    std::vector<Received> _received;
};

// A receiving socket on loopback with a server over it, and a socket to
// send raw datagrams from.
class HTTPMUServerTest : public ::testing::Test
{
protected:
    // Port 0 lets the system pick free ports, so the tests need no fixed one; send() asks the
    // target socket for its real address.
    HTTPMUServerTest()
        : _pFactory(new RecordingFactory), _socket(SocketAddress("127.0.0.1", 0)),
          _sender(SocketAddress("127.0.0.1", 0))
    {
    }

    void send(const std::string& datagram, const DatagramSocket& to)
    {
        _sender.sendTo(datagram.data(), static_cast<int>(datagram.size()), to.address());
    }

    // The cast holds because the constructor puts a RecordingFactory into _pFactory.
    RecordingFactory& factory() { return static_cast<RecordingFactory&>(*_pFactory); }

    // The servers are locals of the test bodies and so are destroyed before the fixture's members:
    // sockets, factory and error handler are there for as long as a server's loop can use them.
    Kivo::Test::ErrorCollector _errors;
    HTTPMUServer::FactoryPtr _pFactory;
    DatagramSocket _socket;
    DatagramSocket _sender;
};

} // namespace

TEST_F(HTTPMUServerTest, DispatchesRequestsAndResponsesByTheirFirstBytes)
{
    HTTPMUServer server(_pFactory, _socket);
    server.start();
    send("M-SEARCH * HTTP/1.1\r\nHOST: 239.255.255.250:1900\r\n\r\n", _socket);
    // Begins with the protocol version, as a status line does, and is therefore taken as a
    // response; the other two begin with a method.
    send("HTTP/1.1 200 OK\r\nHOST: a\r\n\r\nthe body", _socket);
    send("NOTIFY * HTTP/1.1\r\n\r\n", _socket);
    // An ASSERT, since the lines below index three records and would read past the end if fewer
    // had come.
    ASSERT_TRUE(Kivo::Test::waitUntil([&] { return factory().count() == 3; }));

    auto r = factory().received();
    EXPECT_EQ("request", r[0].kind);
    EXPECT_EQ("M-SEARCH *", r[0].startLine);
    EXPECT_EQ("239.255.255.250:1900", r[0].host);
    EXPECT_EQ(_sender.address().toString(), r[0].sender);
    EXPECT_EQ("response", r[1].kind);
    EXPECT_EQ("200 OK", r[1].startLine);
    EXPECT_EQ("the body", r[1].body);
    EXPECT_EQ("NOTIFY *", r[2].startLine);
    EXPECT_EQ("", r[2].body);
    EXPECT_EQ(0u, _errors.count());
}

TEST_F(HTTPMUServerTest, DropsShortMalformedAndRefusedDatagramsAndGoesOn)
{
    HTTPMUServer server(_pFactory, _socket);
    server.start();
    send(std::string("GET / HTTP/1.0\r"), _socket);          // 15 bytes: ignored
    send("http/1.1 200 HTTP/1.1\r\n\r\n", _socket);          // case counts: a request
    send("NOTIFY * HTTP/1.1\r\nX-Drop: 1\r\n\r\n", _socket); // the factory declines
    send("NOTIFY * HTTP/1.1\r\nX-Fail: 1\r\n\r\n", _socket); // the factory throws
    send(std::string(5000, 'A'), _socket);                   // cut to 4096, no valid head
    send(std::string("GET / HTTP/1.0\r\n"), _socket);        // 16 bytes: parsed
    // Of the six datagrams two are handled, the lower-case one and the last. Two end as errors,
    // the factory's exception and the 5000 bytes without a valid head. The short one and the
    // declined one leave no trace in either count.
    ASSERT_TRUE(Kivo::Test::waitUntil([&] { return factory().count() == 2 && _errors.count() == 2; }))
        << factory().count() << " handled; errors:\n"
        << _errors.text();
    EXPECT_EQ("request", factory().received()[0].kind);
    // Read as a request line, "http/1.1" is the method and "200" the URI.
    EXPECT_EQ("http/1.1 200", factory().received()[0].startLine);
    // Sent last, so its arrival shows that the loop survived the errors before it. It also shows
    // that a head may end with the datagram, without an empty line.
    EXPECT_EQ("GET /", factory().received()[1].startLine);
    EXPECT_NE(std::string::npos, _errors.text().find("factory refuses"));
    EXPECT_NE(std::string::npos, _errors.text().find("Malformed message"));
}

TEST_F(HTTPMUServerTest, WaitsOnEverySocketInOrder)
{
    DatagramSocket second(SocketAddress("127.0.0.1", 0));
    // The order of the sockets here is the order in which a pass serves them, which the records
    // must show.
    HTTPMUServer server(_pFactory, _socket, second);
    send("NOTIFY /first HTTP/1.1\r\n\r\n", _socket);
    send("NOTIFY /second HTTP/1.1\r\n\r\n", second);
    // Both are waiting before the loop begins, so one pass handles both.
    ASSERT_TRUE(second.poll(Timespan(5, 0), Socket::SELECT_READ));
    ASSERT_TRUE(_socket.poll(Timespan(5, 0), Socket::SELECT_READ));
    server.start();
    ASSERT_TRUE(Kivo::Test::waitUntil([&] { return factory().count() == 2; }));
    EXPECT_EQ("NOTIFY /first", factory().received()[0].startLine);
    EXPECT_EQ("NOTIFY /second", factory().received()[1].startLine);
}

TEST_F(HTTPMUServerTest, StopEndsTheLoopWhichCanBeStartedAgain)
{
    HTTPMUServer server(_pFactory, _socket);
    server.start();
    server.stop();
    // Waits until the loop has really ended; otherwise it might still take the datagram sent next.
    server.wait();
    send("NOTIFY /a HTTP/1.1\r\n\r\n", _socket);
    // The datagram has reached the socket, so a count of 0 means that nobody read it, not that it
    // is still on its way.
    ASSERT_TRUE(_socket.poll(Timespan(5, 0), Socket::SELECT_READ));
    EXPECT_EQ(0u, factory().count());
    // The datagram left in the socket's queue is the one the new loop handles.
    server.start();
    ASSERT_TRUE(Kivo::Test::waitUntil([&] { return factory().count() == 1; }));
    server.stop(); // the destructor waits for the loop
}

namespace
{

// A client over one loopback socket and a plain socket that receives.
class HTTPMUClientTest : public ::testing::Test
{
protected:
    HTTPMUClientTest()
        : _socket(SocketAddress("127.0.0.1", 0)), _client(_socket), _receiver(SocketAddress("127.0.0.1", 0))
    {
        // Makes a message that never comes fail the test rather than block it.
        _receiver.setReceiveTimeout(Timespan(5, 0));
    }

    std::string receive()
    {
        // Larger than the longest message sent here, about 5000 bytes, so a cut that a test sees
        // was made by the client.
        char buffer[8192];
        SocketAddress from;
        int n = _receiver.receiveFrom(buffer, sizeof(buffer), from);
        // The client must send from the socket it was given, since that is where answers would go.
        EXPECT_EQ(_socket.address().toString(), from.toString());
        return std::string(buffer, static_cast<std::size_t>(n));
    }

    DatagramSocket _socket;
    HTTPMUClient _client;
    DatagramSocket _receiver;
};

} // namespace

TEST_F(HTTPMUClientTest, RequestsGetAHostFieldUnlessTheyHaveOne)
{
    HTTPRequest request("M-SEARCH", "*", HTTPMessage::HTTP_1_1);
    _client.sendRequest(_receiver.address(), request);
    // The added field is spelled "Host" and names the destination. The request below brings its
    // own "HOST", which counts as the same field and stays as it is.
    EXPECT_EQ("M-SEARCH * HTTP/1.1\r\nHost: " + _receiver.address().toString() + "\r\n\r\n", receive());

    HTTPRequest notify("NOTIFY", "*", HTTPMessage::HTTP_1_1);
    notify.set("HOST", "239.255.255.250:1900");
    _client.sendRequest(_receiver.address(), notify, "body");
    EXPECT_EQ("NOTIFY * HTTP/1.1\r\nHOST: 239.255.255.250:1900\r\n\r\nbody", receive());
}

TEST_F(HTTPMUClientTest, ResponsesGetADateFieldUnlessTheyHaveOne)
{
    HTTPResponse response(HTTPMessage::HTTP_1_1, HTTPResponse::HTTP_OK);
    _client.sendResponse(_receiver.address(), response);
    std::string datagram = receive();
    // Position 0 means that the datagram starts with this text; the date after it varies.
    EXPECT_EQ(0u, datagram.find("HTTP/1.1 200 OK\r\nDate: "));
    // The field is added to the caller's own response object, not just to the bytes sent.
    EXPECT_TRUE(response.has("Date"));

    HTTPResponse dated(HTTPMessage::HTTP_1_1, HTTPResponse::HTTP_OK);
    // Not a valid date, which shows that an existing value goes out unread and unchanged.
    dated.set("Date", "yesterday");
    _client.sendResponse(_receiver.address(), dated, "x");
    EXPECT_EQ("HTTP/1.1 200 OK\r\nDate: yesterday\r\n\r\nx", receive());
}

TEST_F(HTTPMUClientTest, AnOversizedMessageLeavesAsItsFirstBytes)
{
    HTTPRequest request("NOTIFY", "*", HTTPMessage::HTTP_1_1);
    request.set("HOST", "h");
    std::string head = "NOTIFY * HTTP/1.1\r\nHOST: h\r\n\r\n";
    std::string body(5000, 'b');
    // The head is 30 bytes, so the whole message has 5030. The call reports no error; the end of
    // the body is simply lost.
    _client.sendRequest(_receiver.address(), request, body);
    std::string datagram = receive();
    ASSERT_EQ(static_cast<std::size_t>(HTTPMUClient::BUFFER_SIZE), datagram.size());
    EXPECT_EQ((head + body).substr(0, HTTPMUClient::BUFFER_SIZE), datagram);
}
