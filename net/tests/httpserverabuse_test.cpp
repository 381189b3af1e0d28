// The HTTP server under clients that hold connections without doing their
// part: trickled or missing request heads, answers nobody reads, and
// kept-alive connections while other clients wait for a worker.

#include "kivo/exception.h"
#include "kivo/net/httprequesthandler.h"
#include "kivo/net/httprequesthandlerfactory.h"
#include "kivo/net/httpserver.h"
#include "kivo/net/httpserverparams.h"
#include "kivo/net/httpserverrequest.h"
#include "kivo/net/httpserverresponse.h"
#include "kivo/net/httpserversession.h"
#include "kivo/net/netexception.h"
#include "kivo/net/serversocket.h"
#include "kivo/net/streamsocket.h"
#include "kivo/streamcopier.h"
#include "kivo/testsupport/waituntil.h"
#include "kivo/thread.h"
#include "kivo/threadpool.h"
#include "receiveall.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace Kivo;
using namespace Kivo::Net;
using Kivo::Test::receiveAll;
using Kivo::Test::waitUntil;

namespace
{

const std::string REQUEST = "GET / HTTP/1.1\r\nHost: test\r\n\r\n";
const std::string SLOW_REQUEST = "GET /slow HTTP/1.1\r\nHost: test\r\n\r\n";

const Int64 COUNTING_LENGTH = 8 * 1024 * 1024;
const std::size_t COUNTING_WRITE = 64 * 1024;

char countingByte(Int64 at)
{
    return static_cast<char>(at % 251);
}

// Reads the body and answers "ok" (a POST whose body is not "body" with
// status 500, and to "/length" with the body's length in X-Body-Length);
// "/slow" after 300 ms; "/large" with a body far larger than
// the socket buffers, noting when the sending ended (by failure).
class AbuseHandler : public HTTPRequestHandler
{
public:
    AbuseHandler(std::atomic<bool>& largeEnded, std::atomic<int>& handled)
        : _largeEnded(largeEnded), _handled(handled)
    {
    }

    void handleRequest(HTTPServerRequest& request, HTTPServerResponse& response) override
    {
        ++_handled;
        if (request.getURI() == "/large")
        {
            const std::string block(64 * 1024, 'x');
            const int blocks = 4096; // 256 MB
            response.setContentLength64(static_cast<Int64>(block.size()) * blocks);
            try
            {
                std::ostream& body = response.send();
                for (int i = 0; i < blocks && body.good(); ++i)
                    body.write(block.data(), static_cast<std::streamsize>(block.size()));
            }
            catch (...)
            {
                // The client hangs up mid-body on purpose; the test judges _largeEnded.
            }
            _largeEnded = true;
            return;
        }
        if (request.getURI() == "/counting")
        {
            // Bytes that tell their own position, in writes larger than the
            // socket takes at once.
            std::string block(COUNTING_WRITE, '\0');
            response.setContentLength64(COUNTING_LENGTH);
            std::ostream& body = response.send();
            for (Int64 at = 0; at < COUNTING_LENGTH && body.good(); at += COUNTING_WRITE)
            {
                for (std::size_t i = 0; i < block.size(); ++i)
                    block[i] = countingByte(at + static_cast<Int64>(i));
                body.write(block.data(), static_cast<std::streamsize>(block.size()));
            }
            return;
        }
        if (request.getURI() == "/slow")
            Thread::sleep(300);
        std::string body;
        StreamCopier::copyToString(request.stream(), body);
        if (request.getURI() == "/length")
            response.set("X-Body-Length", std::to_string(body.size()));
        if (request.getMethod() == HTTPRequest::HTTP_POST && body != "body")
            response.setStatusAndReason(HTTPResponse::HTTP_INTERNAL_SERVER_ERROR);
        response.setContentLength(2);
        response.send() << "ok";
    }

private:
    std::atomic<bool>& _largeEnded;
    std::atomic<int>& _handled;
};

class AbuseFactory : public HTTPRequestHandlerFactory
{
public:
    AbuseFactory(std::atomic<bool>& largeEnded, std::atomic<int>& handled)
        : _largeEnded(largeEnded), _handled(handled)
    {
    }
    HTTPRequestHandler* createRequestHandler(const HTTPServerRequest&) override
    {
        return new AbuseHandler(_largeEnded, _handled);
    }

private:
    std::atomic<bool>& _largeEnded;
    std::atomic<int>& _handled;
};

// A server with one worker and short time-outs on 127.0.0.1.
class HTTPServerAbuseTest : public testing::Test
{
protected:
    HTTPServerAbuseTest() : listener(SocketAddress("127.0.0.1", 0)), pool(1, 2), pParams(new HTTPServerParams)
    {
        pParams->setMaxThreads(1);
        pParams->setKeepAliveTimeout(Timespan(10, 0));
        pParams->setRequestHeadTimeout(Timespan(0, 300000));
        pParams->setSendTimeout(Timespan(0, 300000));
        server.reset(new HTTPServer(new AbuseFactory(largeEnded, handled), pool, listener, pParams));
        server->start();
    }

    ~HTTPServerAbuseTest() override
    {
        server->stopAll(true);
        pool.joinAll();
    }

    StreamSocket connect(const std::string& text = std::string())
    {
        StreamSocket client(listener.address());
        client.setReceiveTimeout(Timespan(5, 0));
        if (!text.empty())
            client.sendBytes(text.data(), static_cast<int>(text.size()));
        return client;
    }

    // One answer's head and its two-byte body; empty when the server closed
    // the connection first, or sent nothing within the receive timeout.
    static std::string answer(StreamSocket& client)
    {
        std::string received;
        char ch;
        try
        {
            while (received.find("\r\n\r\nok") == std::string::npos && client.receiveBytes(&ch, 1) == 1)
                received += ch;
        }
        catch (const Exception&)
        {
        }
        return received;
    }

    static bool closedByServer(StreamSocket& client)
    {
        char ch;
        try
        {
            return client.receiveBytes(&ch, 1) == 0;
        }
        catch (const ConnectionResetException&)
        {
            return true;
        }
    }

    std::atomic<bool> largeEnded{false};
    // Requests that reached the handler.
    std::atomic<int> handled{0};
    ServerSocket listener;
    ThreadPool pool;
    HTTPServerParams::Ptr pParams;
    std::unique_ptr<HTTPServer> server;
};

using Clock = std::chrono::steady_clock;

} // namespace

TEST(HTTPServerParamsTest, RequestHeadAndSendTimeoutDefaults)
{
    HTTPServerParams::Ptr pParams(new HTTPServerParams);
    EXPECT_EQ(Timespan(10, 0), pParams->getRequestHeadTimeout());
    EXPECT_EQ(Timespan(30, 0), pParams->getSendTimeout());
    EXPECT_EQ(Timespan(0, 500000), pParams->getGiveWayTimeout());
}

TEST_F(HTTPServerAbuseTest, RequestHeadMustArriveWithinItsDeadline)
{
    // Each byte comes well within the socket's receive timeout; the whole
    // head does not come within the head's deadline. On a kept-alive
    // connection the deadline begins with the next head's first bytes,
    // also when they fill the session's buffer at once.
    struct Case
    {
        const char* name;
        bool keptAlive;    // a request was served on the connection before
        std::string begun; // sent at once
        int byteGapMs;     // 0: nothing more is sent
    };
    const std::string filling = "GET / HTTP/1.1\r\nX-Long: " + std::string(5000, 'a');
    for (const Case& c : {Case{"silent", false, "", 0}, Case{"trickled", false, "", 50},
                          Case{"kept-alive, trickled", true, "G", 50},
                          Case{"kept-alive, filling the buffer", true, filling, 0}})
    {
        SCOPED_TRACE(c.name);
        StreamSocket client = connect();
        if (c.keptAlive)
        {
            client.sendBytes(REQUEST.data(), static_cast<int>(REQUEST.size()));
            ASSERT_NE(std::string::npos, answer(client).find("200 OK"));
        }
        const auto start = Clock::now();
        if (!c.begun.empty())
            client.sendBytes(c.begun.data(), static_cast<int>(c.begun.size()));
        for (std::size_t i = c.begun.size(); c.byteGapMs > 0 && i < REQUEST.size(); ++i)
        {
            Thread::sleep(c.byteGapMs);
            try
            {
                client.sendBytes(REQUEST.data() + i, 1);
            }
            catch (const NetException&)
            {
                break;
            }
        }
        EXPECT_EQ(std::string::npos, answer(client).find("200 OK"));
        EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(2500));
        // The worker is free again.
        StreamSocket next = connect(REQUEST);
        EXPECT_NE(std::string::npos, answer(next).find("200 OK"));
    }
}

TEST_F(HTTPServerAbuseTest, HeadThatCanBeFramedTwoWaysIsRefusedAndItsConnectionClosed)
{
    // Each head is followed on the kept-alive connection by what another
    // reader could take for its body, or for a second request: neither may
    // reach a handler.
    struct Case
    {
        const char* name;
        std::string head;
        const char* status;
    };
    const std::string host = "Host: test\r\n";
    const std::string chunkedBody = "4\r\nbody\r\n0\r\n\r\n";
    const std::vector<Case> cases = {
        {"two lengths", "POST / HTTP/1.1\r\n" + host + "Content-Length: 4\r\nContent-Length: 0\r\n\r\nbody",
         "400"},
        {"identity, then chunked",
         "POST / HTTP/1.1\r\n" + host + "Transfer-Encoding: identity\r\nTransfer-Encoding: chunked\r\n\r\n" +
             chunkedBody,
         "400"},
        {"chunked, identity",
         "POST / HTTP/1.1\r\n" + host + "Transfer-Encoding: chunked, identity\r\n\r\n" + chunkedBody, "400"},
        {"folded coding",
         "POST / HTTP/1.1\r\n" + host + "Transfer-Encoding:\r\n chunked\r\n\r\n" + chunkedBody, "400"},
        {"blank before the colon of a length",
         "POST / HTTP/1.1\r\n" + host + "Content-Length : 4\r\n\r\nbody", "400"},
        {"blank before the colon of a coding",
         "POST / HTTP/1.1\r\n" + host + "Transfer-Encoding : chunked\r\n\r\n" + chunkedBody, "400"},
        {"signed length", "POST / HTTP/1.1\r\n" + host + "Content-Length: +0\r\n\r\n", "400"},
        {"coding and length",
         "POST / HTTP/1.1\r\n" + host + "Transfer-Encoding: chunked\r\nContent-Length: 4\r\n\r\n" +
             chunkedBody,
         "400"},
        {"no Host", "GET / HTTP/1.1\r\n\r\n", "400"},
        {"two Hosts", "GET / HTTP/1.1\r\n" + host + "Host: other\r\n\r\n", "400"},
        {"NUL in a value", "GET / HTTP/1.1\r\n" + host + std::string("X-A: a\0b\r\n\r\n", 12), "400"},
        {"unknown major version", "GET / HTTP/9.9\r\n" + host + "\r\n", "505"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        handled = 0;
        StreamSocket client = connect(c.head + REQUEST);
        const std::string received = receiveAll(client);
        EXPECT_EQ(0u, received.find(std::string("HTTP/1.1 ") + c.status)) << received;
        EXPECT_EQ(received.find("HTTP/1.1", 1), std::string::npos) << received;
        EXPECT_EQ(0, handled.load());
    }
}

TEST_F(HTTPServerAbuseTest, KeepAliveTimeoutOfZeroKeepsTheConnectionUntilTheNextRequest)
{
    pParams->setKeepAliveTimeout(Timespan(0));
    StreamSocket client = connect(REQUEST);
    EXPECT_NE(std::string::npos, answer(client).find("200 OK"));
    Thread::sleep(400);
    client.sendBytes(REQUEST.data(), static_cast<int>(REQUEST.size()));
    EXPECT_NE(std::string::npos, answer(client).find("200 OK"));
}

TEST_F(HTTPServerAbuseTest, PeerThatClosesBeforeSendingAnythingIsLetGo)
{
    // Closing at once, and ending only the sending direction, both reach the
    // server as the end of input before it has buffered a byte.
    for (const bool closeAll : {true, false})
    {
        SCOPED_TRACE(closeAll ? "closed" : "send side shut down");
        {
            StreamSocket client = connect();
            if (closeAll)
                client.close();
            else
            {
                client.shutdownSend();
                EXPECT_TRUE(closedByServer(client));
            }
        }
        StreamSocket next = connect(REQUEST);
        EXPECT_NE(std::string::npos, answer(next).find("200 OK"));
    }
}

TEST_F(HTTPServerAbuseTest, BodyIsNotBoundByTheHeadDeadline)
{
    StreamSocket client = connect("POST / HTTP/1.1\r\nHost: test\r\nContent-Length: 4\r\n\r\n");
    Thread::sleep(500);
    client.sendBytes("body", 4);
    EXPECT_NE(std::string::npos, answer(client).find("200 OK"));
}

TEST_F(HTTPServerAbuseTest, SlowBodiesHoldNoWorkerAndEndAtTheirDeadline)
{
    // Clients send the head of a large body and then a byte now and then.
    // They lose their connections once their bodies have taken the session
    // timeout and a second for each MIN_BODY_RATE bytes; while their bodies
    // are awaited, more than there are workers, a client on another address
    // is answered.
    pParams->setTimeout(Timespan(1, 0));
    struct Case
    {
        const char* name;
        std::string start; // the head and the first byte of the body
    };
    const std::vector<Case> cases = {
        {"sized", "POST / HTTP/1.1\r\nHost: test\r\nContent-Length: 100000\r\n\r\nb"},
        {"chunked", "POST / HTTP/1.1\r\nHost: test\r\nTransfer-Encoding: chunked\r\n\r\n100000\r\nb"},
    };
    const int clients = 6;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto start = Clock::now();
        std::vector<StreamSocket> slow;
        for (int i = 0; i < clients; ++i)
            slow.push_back(connect(c.start));
        std::atomic<bool> stop{false};
        std::thread trickler(
            [&]
            {
                for (int i = 0; i < 50 && !stop; ++i)
                {
                    Thread::sleep(100);
                    for (StreamSocket& client : slow)
                    {
                        try
                        {
                            client.sendBytes("b", 1);
                        }
                        catch (const NetException&)
                        {
                        }
                    }
                }
            });
        struct Joined
        {
            std::atomic<bool>& stop;
            std::thread& thread;
            ~Joined()
            {
                stop = true;
                thread.join();
            }
        } joined{stop, trickler};
        Thread::sleep(300);
        StreamSocket other(IPAddress::IPv4);
        other.impl()->bind(SocketAddress("127.0.0.2", 0));
        other.connect(listener.address());
        other.setReceiveTimeout(Timespan(5, 0));
        other.sendBytes(REQUEST.data(), static_cast<int>(REQUEST.size()));
        EXPECT_NE(std::string::npos, answer(other).find("200 OK"));
        EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(1000));
        for (StreamSocket& client : slow)
        {
            EXPECT_EQ(std::string::npos, answer(client).find("200 OK"));
            EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(3500));
        }
    }
}

TEST_F(HTTPServerAbuseTest, ABodyGetsASecondMoreForEachMinimumRateBytesThatCame)
{
    // A body may take longer than the session timeout while it comes at
    // more than MIN_BODY_RATE bytes a second, whether it is kept in memory
    // until it has all come or read by the handler as it comes. At 80 % of
    // that rate its deadline, the timeout and a second for each
    // MIN_BODY_RATE bytes that came, is reached at five times the timeout.
    const Timespan timeout(0, 250000);
    pParams->setTimeout(timeout);
    const std::size_t rate = HTTPServerSession::MIN_BODY_RATE;
    const std::size_t handlerPiece = HTTPServerSession::MAX_AWAITED_BODY / 10;
    struct Case
    {
        const char* name;
        std::string head;
        std::vector<std::string> pieces; // sent 40 ms apart
        std::string answeredLength;      // empty: not answered
    };
    std::vector<std::string> inMemory(12, std::string(rate / 2, 'b'));
    std::vector<std::string> chunked = inMemory;
    chunked.front() = "1770\r\n" + chunked.front();
    chunked.back() += "\r\n0\r\n\r\n";
    const std::vector<Case> cases = {
        {"sized, in memory", "Content-Length: 6000", inMemory, "6000"},
        {"chunked, in memory", "Transfer-Encoding: chunked", chunked, "6000"},
        {"sized, read by the handler", "Content-Length: " + std::to_string(12 * handlerPiece),
         std::vector<std::string>(12, std::string(handlerPiece, 'b')), std::to_string(12 * handlerPiece)},
        {"sized, at 80 % of the rate", "Content-Length: 100000",
         std::vector<std::string>(100, std::string(rate * 8 / 10 / 25, 'b')), ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto start = Clock::now();
        StreamSocket client = connect("POST /length HTTP/1.1\r\nHost: test\r\n" + c.head + "\r\n\r\n");
        std::atomic<bool> stop{false};
        std::thread sender(
            [&]
            {
                for (std::size_t i = 0; i < c.pieces.size() && !stop; ++i)
                {
                    if (i > 0)
                        std::this_thread::sleep_for(std::chrono::milliseconds(40));
                    try
                    {
                        client.sendBytes(c.pieces[i].data(), static_cast<int>(c.pieces[i].size()));
                    }
                    catch (const NetException&)
                    {
                        return;
                    }
                }
            });
        const std::string received = answer(client);
        const auto took = Clock::now() - start;
        stop = true;
        sender.join();
        const std::chrono::microseconds timeoutSpan(timeout.totalMicroseconds());
        if (!c.answeredLength.empty())
        {
            EXPECT_NE(std::string::npos, received.find("X-Body-Length: " + c.answeredLength + "\r\n"))
                << received;
            EXPECT_GT(took, timeoutSpan);
        }
        else
        {
            EXPECT_EQ(std::string::npos, received.find("X-Body-Length")) << received;
            EXPECT_GT(took, 3 * timeoutSpan);
            EXPECT_LT(took, std::chrono::seconds(4));
        }
    }
}

TEST_F(HTTPServerAbuseTest, ClientThatReadsNothingLosesItsConnection)
{
    StreamSocket client = connect("GET /large HTTP/1.1\r\nHost: test\r\n\r\n");
    EXPECT_TRUE(waitUntil([&] { return largeEnded.load(); }, std::chrono::seconds(10)));
    StreamSocket next = connect(REQUEST);
    EXPECT_NE(std::string::npos, answer(next).find("200 OK"));
}

TEST_F(HTTPServerAbuseTest, ClientThatPausesReadingGetsTheAnswerIntact)
{
    // The client stops reading for several of the server's send steps in
    // the middle of the answer, well within the send timeout: each step the
    // socket took part of a write before it timed out, and what follows must
    // go on from there, neither repeated nor lost.
    pParams->setSendTimeout(Timespan(10, 0));
    StreamSocket client(IPAddress::IPv4);
    client.impl()->setReceiveBufferSize(4096);
    client.connect(listener.address());
    client.setReceiveTimeout(Timespan(10, 0));
    const std::string request = "GET /counting HTTP/1.1\r\nHost: test\r\n\r\n";
    client.sendBytes(request.data(), static_cast<int>(request.size()));

    std::string received;
    std::vector<char> buffer(64 * 1024);
    std::size_t headEnd = std::string::npos;
    bool paused = false;
    while (headEnd == std::string::npos ||
           received.size() < headEnd + static_cast<std::size_t>(COUNTING_LENGTH))
    {
        if (!paused && received.size() > 1024 * 1024)
        {
            paused = true;
            Thread::sleep(1500);
        }
        const int n = client.receiveBytes(buffer.data(), static_cast<int>(buffer.size()));
        ASSERT_GT(n, 0) << "after " << received.size() << " bytes";
        received.append(buffer.data(), static_cast<std::size_t>(n));
        if (headEnd == std::string::npos && (headEnd = received.find("\r\n\r\n")) != std::string::npos)
            headEnd += 4;
    }
    ASSERT_EQ(headEnd + static_cast<std::size_t>(COUNTING_LENGTH), received.size());
    for (Int64 at = 0; at < COUNTING_LENGTH; ++at)
        ASSERT_EQ(countingByte(at), received[headEnd + static_cast<std::size_t>(at)]) << "at " << at;
}

TEST_F(HTTPServerAbuseTest, ClientThatReadsNothingGivesWayToAWaitingClient)
{
    // Long before the send timeout, the only worker leaves a client that
    // takes nothing once another client waits: after the give-way timeout,
    // or, without one, only at the send timeout.
    struct Case
    {
        const char* name;
        Timespan sendTimeout;
        Timespan giveWayTimeout;
        std::chrono::milliseconds atLeast;
        std::chrono::milliseconds atMost;
    };
    using std::chrono::milliseconds;
    // The client stalls a moment before the newcomer comes: the lower bounds
    // leave room for that.
    for (const Case& c :
         {Case{"default give-way", Timespan(60, 0), Timespan(0, 500000), milliseconds(0), milliseconds(5000)},
          Case{"give-way set", Timespan(60, 0), Timespan(1, 0), milliseconds(700), milliseconds(5000)},
          Case{"no give-way", Timespan(1, 500000), Timespan(0), milliseconds(1000), milliseconds(5000)}})
    {
        SCOPED_TRACE(c.name);
        largeEnded = false;
        pParams->setSendTimeout(c.sendTimeout);
        pParams->setGiveWayTimeout(c.giveWayTimeout);
        // A small receive window, so that the answer stalls soon.
        StreamSocket client(IPAddress::IPv4);
        client.impl()->setReceiveBufferSize(4096);
        client.connect(listener.address());
        const std::string request = "GET /large HTTP/1.1\r\nHost: test\r\n\r\n";
        client.sendBytes(request.data(), static_cast<int>(request.size()));
        ASSERT_TRUE(waitUntil([&] { return server->currentConnections() == 1; }));
        // The worker is writing the answer (it is left unread) before the
        // newcomer comes.
        ASSERT_TRUE(client.poll(Timespan(10, 0), Socket::SELECT_READ));
        const auto start = Clock::now();
        StreamSocket next = connect(REQUEST);
        EXPECT_NE(std::string::npos, answer(next).find("200 OK"));
        const auto waited = Clock::now() - start;
        EXPECT_GE(waited, c.atLeast);
        EXPECT_LT(waited, c.atMost);
        EXPECT_TRUE(largeEnded.load());
        // The answer was cut short: nothing can follow it on that connection,
        // which ends; the newcomer's is kept.
        EXPECT_TRUE(waitUntil([&] { return server->currentConnections() == 1; }));
        next.close();
        ASSERT_TRUE(waitUntil([&] { return server->currentConnections() == 0; }));
    }
}

TEST_F(HTTPServerAbuseTest, IdleAndSlowConnectionsWaitWithoutAWorker)
{
    // With one worker: kept-alive connections between requests, and
    // clients that send part of a head, all outnumbering the workers, while
    // a newcomer arrives. The newcomer is answered at once, and every
    // waiting connection is served when it sends the rest.
    pParams->setRequestHeadTimeout(Timespan(5, 0));
    struct Case
    {
        const char* name;
        std::size_t firstPart; // of REQUEST, sent before the newcomer comes
        bool answeredBefore;
    };
    for (const Case& c : {Case{"idle kept-alive", REQUEST.size(), true}, Case{"incomplete head", 10, false},
                          Case{"busy", 0, false}})
    {
        SCOPED_TRACE(c.name);
        const int connectionsBefore = server->totalConnections();
        std::vector<StreamSocket> waiting;
        for (int i = 0; i < 8; ++i)
        {
            waiting.push_back(connect(REQUEST.substr(0, c.firstPart)));
            if (c.answeredBefore)
            {
                ASSERT_NE(std::string::npos, answer(waiting.back()).find("Connection: Keep-Alive"));
            }
        }
        StreamSocket busy;
        if (c.firstPart == 0)
        {
            busy = connect(SLOW_REQUEST);
            ASSERT_TRUE(waitUntil([&] { return server->totalConnections() == connectionsBefore + 9; }));
        }
        const auto start = Clock::now();
        StreamSocket newcomer = connect(REQUEST);
        EXPECT_NE(std::string::npos, answer(newcomer).find("200 OK"));
        EXPECT_LT(Clock::now() - start, std::chrono::seconds(1));
        const std::string rest = c.answeredBefore ? REQUEST : REQUEST.substr(c.firstPart);
        for (StreamSocket& client : waiting)
        {
            client.sendBytes(rest.data(), static_cast<int>(rest.size()));
            EXPECT_NE(std::string::npos, answer(client).find("200 OK"));
        }
        if (c.firstPart == 0)
        {
            EXPECT_NE(std::string::npos, answer(busy).find("200 OK"));
        }
        EXPECT_EQ(1, server->currentThreads());
    }
}

TEST_F(HTTPServerAbuseTest, StopClosesTheConnectionsWaitingForInput)
{
    for (bool abortCurrent : {false, true})
    {
        SCOPED_TRACE(abortCurrent);
        std::vector<StreamSocket> clients;
        for (int i = 0; i < 4; ++i)
        {
            clients.push_back(connect(REQUEST));
            ASSERT_NE(std::string::npos, answer(clients.back()).find("200 OK"));
        }
        clients.push_back(connect("GET / HT"));
        ASSERT_TRUE(waitUntil([&] { return server->totalConnections() == 5; }));
        server->stopAll(abortCurrent);
        for (StreamSocket& client : clients)
            EXPECT_TRUE(closedByServer(client));
        EXPECT_TRUE(waitUntil([&] { return server->currentConnections() == 0; }));
        // A stopped server stays stopped: the next case has a new one.
        server.reset(new HTTPServer(new AbuseFactory(largeEnded, handled), pool, listener, pParams));
        server->start();
    }
}
