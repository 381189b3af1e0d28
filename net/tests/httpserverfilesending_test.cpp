// File bodies of the HTTP server: sent whole and in parts, straight from
// the file; slow readers hold no worker, and the server sends for a bounded
// number of connections per client.

#include "kivo/exception.h"
#include "kivo/net/httprequesthandler.h"
#include "kivo/net/httprequesthandlerfactory.h"
#include "kivo/net/httpserver.h"
#include "kivo/net/httpserverconnectionfactory.h"
#include "kivo/net/httpserverparams.h"
#include "kivo/net/httpserverrequest.h"
#include "kivo/net/httpserverresponse.h"
#include "kivo/net/netexception.h"
#include "kivo/net/serversocket.h"
#include "kivo/net/streamsocket.h"
#include "kivo/net/streamsocketimpl.h"
#include "kivo/net/tcpserver.h"
#include "kivo/testsupport/childprocess.h"
#include "kivo/testsupport/temporarydirectory.h"
#include "kivo/thread.h"
#include "kivo/threadpool.h"
#include "receiveall.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

using namespace Kivo;
using namespace Kivo::Net;
using Kivo::Test::receiveAll;

namespace
{

// "/file" is the whole file, "/part" its bytes 1000 to 5999, "/" a short
// text.
class FileHandler : public HTTPRequestHandler
{
public:
    explicit FileHandler(const std::string& path) : _path(path) {}

    void handleRequest(HTTPServerRequest& request, HTTPServerResponse& response) override
    {
        if (request.getURI() == "/file")
            response.sendFile(_path, "application/octet-stream");
        else if (request.getURI() == "/part")
        {
            response.setStatusAndReason(HTTPResponse::HTTP_PARTIAL_CONTENT);
            response.sendFilePart(_path, 1000, 5000);
        }
        else if (request.getURI() == "/opened")
        {
            // The file the handler opened is sent, though another has taken
            // its name since.
            const int fd = ::open(_path.c_str(), O_RDONLY | O_CLOEXEC);
            ::rename((_path + ".other").c_str(), _path.c_str());
            response.setStatusAndReason(HTTPResponse::HTTP_PARTIAL_CONTENT);
            try
            {
                response.sendOpenFilePart(fd, 1000, 5000);
            }
            catch (...)
            {
                ::close(fd);
                throw;
            }
            ::close(fd);
        }
        else
        {
            response.setContentLength(2);
            response.send() << "ok";
        }
    }

private:
    std::string _path;
};

class FileFactory : public HTTPRequestHandlerFactory
{
public:
    explicit FileFactory(const std::string& path) : _path(path) {}
    HTTPRequestHandler* createRequestHandler(const HTTPServerRequest&) override
    {
        return new FileHandler(_path);
    }

private:
    std::string _path;
};

struct Answer
{
    std::string head;
    std::string body;
};

// Reads one answer with a Content-Length body (none for HEAD); an empty
// head when the connection ended or timed out first. What was received
// beyond it stays in received.
Answer readAnswer(StreamSocket& client, std::string& received, bool headOnly = false)
{
    Answer answer;
    char buffer[65536];
    try
    {
        std::string::size_type end;
        while ((end = received.find("\r\n\r\n")) == std::string::npos)
        {
            const int n = client.receiveBytes(buffer, sizeof(buffer));
            if (n <= 0)
                return answer;
            received.append(buffer, std::size_t(n));
        }
        const std::string head = received.substr(0, end + 4);
        const auto at = head.find("Content-Length: ");
        const std::size_t length = at == std::string::npos || headOnly
                                       ? 0
                                       : std::size_t(std::strtoull(head.c_str() + at + 16, nullptr, 10));
        received.erase(0, end + 4);
        std::string body = received.substr(0, std::min(length, received.size()));
        received.erase(0, body.size());
        while (body.size() < length)
        {
            const int n = client.receiveBytes(buffer, int(std::min(sizeof(buffer), length - body.size())));
            if (n <= 0)
                return answer;
            body.append(buffer, std::size_t(n));
        }
        answer.head = head;
        answer.body = body;
    }
    catch (const Kivo::Exception&)
    {
    }
    return answer;
}

// A server with two workers on 127.0.0.1 over a file of 16 MB.
class HTTPServerFileSendingTest : public testing::Test
{
protected:
    HTTPServerFileSendingTest()
        : listener(SocketAddress("127.0.0.1", 0)), pool(2, 4), pParams(new HTTPServerParams)
    {
        content.resize(16 << 20);
        for (std::size_t i = 0; i < content.size(); ++i)
            content[i] = char(i % 251);
        path = directory.writeFile("media.bin", content);
        pParams->setMaxThreads(2);
        server.reset(new HTTPServer(new FileFactory(path), pool, listener, pParams));
    }

    ~HTTPServerFileSendingTest() override
    {
        server->stopAll(true);
        pool.joinAll();
    }

    StreamSocket connect(const std::string& request, int receiveBuffer = 0)
    {
        StreamSocket client(IPAddress::IPv4);
        if (receiveBuffer > 0)
            client.impl()->setReceiveBufferSize(receiveBuffer);
        client.connect(listener.address());
        client.setReceiveTimeout(Timespan(3, 0));
        client.sendBytes(request.data(), int(request.size()));
        return client;
    }

    Kivo::Test::TemporaryDirectory directory{"filesending"};
    std::string content;
    std::string path;
    ServerSocket listener;
    ThreadPool pool;
    HTTPServerParams::Ptr pParams;
    std::unique_ptr<HTTPServer> server;
};

const std::string GET_FILE = "GET /file HTTP/1.1\r\nHost: test\r\n\r\n";

// A stream socket with a send of its own, as a secure socket has: it notes
// every byte it is given.
class RecordingSocketImpl : public StreamSocketImpl
{
public:
    RecordingSocketImpl(kivo_socket_t fd, std::string& sent, std::mutex& mutex)
        : StreamSocketImpl(fd), _sent(sent), _mutex(mutex)
    {
    }

    int sendBytes(const void* buffer, int length, int flags) override
    {
        const int n = StreamSocketImpl::sendBytes(buffer, length, flags);
        std::lock_guard<std::mutex> lock(_mutex);
        _sent.append(static_cast<const char*>(buffer), std::size_t(n));
        return n;
    }

private:
    std::string& _sent;
    std::mutex& _mutex;
};

// HTTP connections over recording sockets.
class RecordingConnectionFactory : public HTTPServerConnectionFactory
{
public:
    RecordingConnectionFactory(HTTPServerParams::Ptr pParams, HTTPRequestHandlerFactory::Ptr pFactory,
                               std::string& sent, std::mutex& mutex)
        : HTTPServerConnectionFactory(pParams, pFactory), _sent(sent), _mutex(mutex)
    {
    }

    TCPServerConnection* createConnection(const StreamSocket& socket) override
    {
        StreamSocket recording(new RecordingSocketImpl(::dup(socket.impl()->sockfd()), _sent, _mutex));
        return HTTPServerConnectionFactory::createConnection(recording);
    }

private:
    std::string& _sent;
    std::mutex& _mutex;
};

const char* const SIGPIPE_CHILD = "KIVO_TEST_SIGPIPE_CHILD";

} // namespace

TEST_F(HTTPServerFileSendingTest, ASocketWithItsOwnSendSeesEveryByte)
{
    std::string sent;
    std::mutex mutex;
    ServerSocket recordingListener(SocketAddress("127.0.0.1", 0));
    TCPServer recordingServer(new RecordingConnectionFactory(pParams, new FileFactory(path), sent, mutex),
                              pool, recordingListener, pParams);
    recordingServer.start();
    StreamSocket client(recordingListener.address());
    client.setReceiveTimeout(Timespan(5, 0));
    const std::string requests = "GET / HTTP/1.1\r\nHost: test\r\n\r\n"
                                 "GET /part HTTP/1.1\r\nHost: test\r\nConnection: close\r\n\r\n";
    client.sendBytes(requests.data(), int(requests.size()));
    const std::string received = receiveAll(client);
    EXPECT_NE(std::string::npos, received.find("\r\n\r\nok"));
    EXPECT_NE(std::string::npos, received.find("206 Partial Content"));
    EXPECT_TRUE(received.size() > 5000 &&
                received.compare(received.size() - 5000, 5000, content, 1000, 5000) == 0);
    std::lock_guard<std::mutex> lock(mutex);
    EXPECT_TRUE(sent == received) << sent.size() << " bytes sent through the socket, " << received.size()
                                  << " received";
    recordingServer.stop();
}

TEST_F(HTTPServerFileSendingTest, AZeroSendTimeoutWaitsForAPausingReader)
{
    pParams->setSendTimeout(Timespan(0));
    server->start();
    StreamSocket client = connect(GET_FILE, 4096);
    std::string received;
    char buffer[65536];
    while (received.size() < 1024 * 1024)
    {
        const int n = client.receiveBytes(buffer, sizeof(buffer));
        ASSERT_GT(n, 0);
        received.append(buffer, std::size_t(n));
    }
    Thread::sleep(700);
    const Answer answer = readAnswer(client, received);
    EXPECT_TRUE(answer.body == content) << answer.body.size();
}

// The program runs itself again with SIGPIPE at its default, which ends
// the process when a send raises it; the second run serves clients that go
// mid-download and then answers one more.
TEST_F(HTTPServerFileSendingTest, ClientGoneMidDownloadDoesNotEndTheProgram)
{
    if (!std::getenv(SIGPIPE_CHILD))
    {
        Kivo::Test::ChildProcess::Options options;
        options.environment.push_back(std::string(SIGPIPE_CHILD) + "=1");
        Kivo::Test::ChildProcess child(
            {"/proc/self/exe",
             "--gtest_filter=HTTPServerFileSendingTest.ClientGoneMidDownloadDoesNotEndTheProgram"},
            options);
        ASSERT_TRUE(child.waitForEnd(std::chrono::seconds(60)));
        EXPECT_EQ(0, child.endingSignal());
        EXPECT_EQ(0, child.exitCode());
        return;
    }
    ASSERT_EQ(SIG_DFL, std::signal(SIGPIPE, SIG_DFL));
    server->start();
    for (int i = 0; i < 3; ++i)
    {
        // The client's end of input comes first, then, as it closes with
        // the answer unread, its reset: the server's next send fails with
        // EPIPE, which raises the signal.
        StreamSocket client = connect(GET_FILE, 4096);
        client.shutdownSend();
        char buffer[4096];
        ASSERT_GT(client.receiveBytes(buffer, sizeof(buffer)), 0);
        Thread::sleep(100);
        client.close();
        Thread::sleep(200);
    }
    // The server is still there.
    StreamSocket control = connect("GET / HTTP/1.1\r\nHost: test\r\n\r\n");
    std::string received;
    EXPECT_EQ("ok", readAnswer(control, received).body);
}

TEST_F(HTTPServerFileSendingTest, BodiesArriveWholeAndTheConnectionGoesOn)
{
    server->start();
    // The client waits before it reads, so that the body goes out as its
    // socket drains; the next requests follow on the same connection.
    StreamSocket client =
        connect(GET_FILE + "GET /part HTTP/1.1\r\nHost: test\r\n\r\n" +
                    "HEAD /file HTTP/1.1\r\nHost: test\r\n\r\nGET / HTTP/1.1\r\nHost: test\r\n\r\n",
                8192);
    Thread::sleep(300);
    std::string received;
    const Answer whole = readAnswer(client, received);
    EXPECT_NE(std::string::npos, whole.head.find("200 OK"));
    EXPECT_TRUE(whole.body == content) << whole.body.size();
    const Answer part = readAnswer(client, received);
    EXPECT_NE(std::string::npos, part.head.find("206 Partial Content"));
    EXPECT_NE(std::string::npos, part.head.find("Content-Length: 5000\r\n"));
    EXPECT_TRUE(part.body == content.substr(1000, 5000));
    const Answer head = readAnswer(client, received, true);
    EXPECT_NE(std::string::npos, head.head.find("Content-Length: " + std::to_string(content.size())));
    const Answer last = readAnswer(client, received);
    EXPECT_EQ("ok", last.body) << "HEAD has no body";
}

TEST_F(HTTPServerFileSendingTest, ADownloadNobodyReadsEndsAtTheSendTimeout)
{
    // Its connection ends, and with it its slot: the client's next download,
    // beyond its bound while the first lasted, is served.
    pParams->setSendTimeout(Timespan(0, 300000));
    pParams->setMaxSendingConnectionsPerClient(1);
    server->start();
    StreamSocket stalled = connect(GET_FILE, 4096);
    Thread::sleep(1500);
    StreamSocket next = connect(GET_FILE);
    std::string received;
    const Answer served = readAnswer(next, received);
    EXPECT_NE(std::string::npos, served.head.find("200 OK")) << served.head;
    EXPECT_EQ(content.size(), served.body.size());
}

TEST_F(HTTPServerFileSendingTest, SlowDownloadsHoldNoWorkerAndAreBoundedPerClient)
{
    pParams->setMaxSendingConnectionsPerClient(3);
    server->start();
    // Three readers that take about 100 KB a second each, more than there
    // are workers: a control request is still answered at once.
    std::atomic<bool> stop{false};
    std::vector<std::thread> readers;
    std::vector<std::unique_ptr<StreamSocket>> slow;
    for (int i = 0; i < 3; ++i)
        slow.emplace_back(new StreamSocket(connect(GET_FILE, 4096)));
    for (auto& pSocket : slow)
        readers.emplace_back(
            [&stop, pSocket = pSocket.get()]
            {
                char buffer[1024];
                try
                {
                    while (!stop && pSocket->receiveBytes(buffer, sizeof(buffer)) > 0)
                        Thread::sleep(10);
                }
                catch (const Kivo::Exception&)
                {
                }
            });
    Thread::sleep(300);
    StreamSocket control = connect("GET / HTTP/1.1\r\nHost: test\r\n\r\n");
    std::string received;
    const Answer answered = readAnswer(control, received);
    EXPECT_NE(std::string::npos, answered.head.find("200 OK"));
    EXPECT_EQ("ok", answered.body);
    // A fourth download of the same client waits for none of them: it is
    // told to come again.
    StreamSocket fourth = connect(GET_FILE);
    const Answer refused = readAnswer(fourth, received);
    EXPECT_NE(std::string::npos, refused.head.find("503 Service Unavailable")) << refused.head;
    EXPECT_NE(std::string::npos, refused.head.find("Retry-After: "));
    // Another host is still sent its download.
    StreamSocket other(IPAddress::IPv4);
    other.impl()->bind(SocketAddress("127.0.0.2", 0));
    other.connect(listener.address());
    other.setReceiveTimeout(Timespan(3, 0));
    other.sendBytes(GET_FILE.data(), int(GET_FILE.size()));
    std::string otherReceived;
    const Answer served = readAnswer(other, otherReceived);
    EXPECT_NE(std::string::npos, served.head.find("200 OK"));
    EXPECT_EQ(content.size(), served.body.size());
    stop = true;
    for (auto& reader : readers)
        reader.join();
}

TEST_F(HTTPServerFileSendingTest, AnOpenFileIsSentWhateverItsNameNowNames)
{
    directory.writeFile("media.bin.other", std::string(content.size(), 'x'));
    server->start();
    StreamSocket client = connect("GET /opened HTTP/1.1\r\nHost: test\r\n\r\n");
    std::string received;
    const Answer part = readAnswer(client, received);
    EXPECT_NE(std::string::npos, part.head.find("206 Partial Content"));
    EXPECT_NE(std::string::npos, part.head.find("Content-Length: 5000\r\n"));
    EXPECT_TRUE(part.body == content.substr(1000, 5000));
}
