#include "../src/tcpserverdispatcherstate.h"
#include "loopbackconnection.h"

#include "kivo/errorhandler.h"
#include "kivo/exception.h"
#include "kivo/mutex.h"
#include "kivo/net/netexception.h"
#include "kivo/net/serversocket.h"
#include "kivo/net/streamsocket.h"
#include "kivo/net/tcpserver.h"
#include "kivo/net/tcpserverconnectionfactory.h"
#include "kivo/net/tcpserverdispatcher.h"
#include "kivo/net/tcpserverparams.h"
#include "kivo/scopedlock.h"
#include "kivo/testsupport/waituntil.h"
#include "kivo/threadpool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <sys/socket.h>

using namespace Kivo;
using namespace Kivo::Net;
using Kivo::Test::waitUntil;

namespace
{

typedef std::function<void(StreamSocket&)> Service;

// Runs the service; calls onDelete, when given, as it is deleted.
class ServiceConnection : public TCPServerConnection
{
public:
    ServiceConnection(const StreamSocket& socket, const Service& service,
                      const std::function<void()>& onDelete)
        : TCPServerConnection(socket), _service(service), _onDelete(onDelete)
    {
    }
    ~ServiceConnection() override
    {
        if (_onDelete)
            _onDelete();
    }

    void run() override { _service(socket()); }

private:
    Service _service;
    std::function<void()> _onDelete;
};

// Makes connections that run the service; the first `failures` requests
// fail in the factory itself.
class ServiceFactory : public TCPServerConnectionFactory
{
public:
    explicit ServiceFactory(const Service& service, int failures = 0,
                            const std::function<void()>& onDelete = nullptr)
        : _service(service), _failures(failures), _onDelete(onDelete)
    {
    }

    TCPServerConnection* createConnection(const StreamSocket& socket) override
    {
        if (_failures-- > 0)
            throw IllegalStateException("factory failed");
        return new ServiceConnection(socket, _service, _onDelete);
    }

private:
    Service _service;
    std::atomic<int> _failures;
    std::function<void()> _onDelete;
};

// Takes every accepted socket over: greets the client on the accept thread,
// then queues the connection object it made.
class GreetingFactory : public ServiceFactory
{
public:
    using ServiceFactory::ServiceFactory;

    bool takeAccepted(const StreamSocket& socket,
                      const std::shared_ptr<TCPServerDispatcher>& pDispatcher) override
    {
        StreamSocket(socket).sendBytes("hi", 2);
        pDispatcher->enqueue(std::unique_ptr<TCPServerConnection>(createConnection(socket)));
        return true;
    }
};

// Echoes what has come, then waits for more without a worker, for at most
// 300 ms; ends when the client closes.
class WaitingEchoConnection : public TCPServerConnection
{
public:
    using TCPServerConnection::TCPServerConnection;

    void run() override
    {
        if (socket().poll(Timespan(0), Socket::SELECT_READ))
        {
            char buffer[256];
            const int n = socket().receiveBytes(buffer, sizeof(buffer));
            if (n == 0)
                return;
            socket().sendBytes(buffer, n);
        }
        resumeOnInput(Timespan(0, 300000));
    }
};

class WaitingEchoFactory : public TCPServerConnectionFactory
{
public:
    TCPServerConnection* createConnection(const StreamSocket& socket) override
    {
        return new WaitingEchoConnection(socket);
    }
};

// A waiting echo that first answers its client's greeting line with
// "hello\n", as the line comes, however it is cut, on the server's poller.
class GreetingEchoConnection : public WaitingEchoConnection
{
public:
    using WaitingEchoConnection::WaitingEchoConnection;

protected:
    InputAction inputArrived() override
    {
        if (_greeted)
            return SERVE_INPUT;
        char buffer[64];
        int n = 0;
        try
        {
            n = socket().receiveBytes(buffer, sizeof(buffer), MSG_DONTWAIT);
        }
        catch (const TimeoutException&)
        {
            return AWAIT_MORE_INPUT;
        }
        catch (const Exception&)
        {
            return DROP_CONNECTION;
        }
        if (n <= 0)
            return DROP_CONNECTION;
        _line.append(buffer, std::size_t(n));
        if (_line.find('\n') == std::string::npos)
            return AWAIT_MORE_INPUT;
        _greeted = true;
        socket().sendBytes("hello\n", 6);
        return SERVE_INPUT;
    }

private:
    std::string _line;
    bool _greeted = false;
};

// Takes every accepted socket over: its greeting is awaited for 500 ms.
class GreetingEchoFactory : public TCPServerConnectionFactory
{
public:
    TCPServerConnection* createConnection(const StreamSocket& socket) override
    {
        return new GreetingEchoConnection(socket);
    }
    bool takeAccepted(const StreamSocket& socket,
                      const std::shared_ptr<TCPServerDispatcher>& pDispatcher) override
    {
        pDispatcher->awaitFirstInput(std::unique_ptr<TCPServerConnection>(createConnection(socket)),
                                     Timespan(0, 500000));
        return true;
    }
};

// A waiting echo whose waits, when they run out, are made 150 ms longer
// twice (counted in `expiries`); the third time it is closed.
class ExtendingEchoConnection : public WaitingEchoConnection
{
public:
    ExtendingEchoConnection(const StreamSocket& socket, std::atomic<int>& expiries)
        : WaitingEchoConnection(socket), _expiries(expiries)
    {
    }

protected:
    Timespan inputWaitExpired() override { return ++_expiries <= 2 ? Timespan(0, 150000) : Timespan(0); }

private:
    std::atomic<int>& _expiries;
};

class ExtendingEchoFactory : public TCPServerConnectionFactory
{
public:
    explicit ExtendingEchoFactory(std::atomic<int>& expiries) : _expiries(expiries) {}

    TCPServerConnection* createConnection(const StreamSocket& socket) override
    {
        return new ExtendingEchoConnection(socket, _expiries);
    }

private:
    std::atomic<int>& _expiries;
};

// Echoes one message a run, waiting for it, then waits for the next without
// a worker, for at most `wait`. Its second run keeps the worker, after the
// echo, until `hold` says so.
class HoldingEchoConnection : public TCPServerConnection
{
public:
    HoldingEchoConnection(const StreamSocket& socket, const std::function<bool(StreamSocket&)>& hold,
                          const Timespan& wait)
        : TCPServerConnection(socket), _hold(hold), _wait(wait)
    {
    }

    void run() override
    {
        char buffer[256];
        const int n = socket().receiveBytes(buffer, sizeof(buffer));
        if (n == 0)
            return;
        socket().sendBytes(buffer, n);
        if (++_runs == 2)
            waitUntil([this] { return _hold(socket()); });
        resumeOnInput(_wait);
    }

private:
    std::function<bool(StreamSocket&)> _hold;
    Timespan _wait;
    int _runs = 0;
};

class HoldingEchoFactory : public TCPServerConnectionFactory
{
public:
    explicit HoldingEchoFactory(const std::function<bool(StreamSocket&)>& hold,
                                const Timespan& wait = Timespan(10, 0))
        : _hold(hold), _wait(wait)
    {
    }
    TCPServerConnection* createConnection(const StreamSocket& socket) override
    {
        return new HoldingEchoConnection(socket, _hold, _wait);
    }

private:
    std::function<bool(StreamSocket&)> _hold;
    Timespan _wait;
};

// Collects what reaches the error handler while it is installed.
class CapturingErrorHandler : public ErrorHandler
{
public:
    CapturingErrorHandler() : _pPrevious(ErrorHandler::set(this)) {}
    ~CapturingErrorHandler() override { ErrorHandler::set(_pPrevious); }

    void onException(const Exception& exc) override
    {
        ScopedLock<FastMutex> lock(_mutex);
        _texts.push_back(exc.displayText());
    }

    std::vector<std::string> texts() const
    {
        ScopedLock<FastMutex> lock(_mutex);
        return _texts;
    }

private:
    ErrorHandler* _pPrevious;
    mutable FastMutex _mutex;
    std::vector<std::string> _texts;
};

void echo(StreamSocket& socket)
{
    char buffer[256];
    int n;
    while ((n = socket.receiveBytes(buffer, sizeof(buffer))) > 0)
        socket.sendBytes(buffer, n);
}

// Reads until `size` bytes have come or the peer has closed.
std::string receive(StreamSocket& client, std::size_t size)
{
    client.setReceiveTimeout(Timespan(10, 0));
    std::string answer;
    char buffer[256];
    while (answer.size() < size)
    {
        int n = client.receiveBytes(buffer, sizeof(buffer));
        if (n == 0)
            break;
        answer.append(buffer, n);
    }
    return answer;
}

std::string roundTrip(StreamSocket& client, const std::string& text)
{
    client.sendBytes(text.data(), int(text.size()));
    return receive(client, text.size());
}

// Whether the server closed the client's connection without a word.
bool closedByServer(StreamSocket& client)
{
    client.setReceiveTimeout(Timespan(10, 0));
    char buffer[16];
    try
    {
        return client.receiveBytes(buffer, sizeof(buffer)) == 0;
    }
    catch (const ConnectionResetException&)
    {
        return true;
    }
}

// A service that counts its connections and answers "done" only once the
// test releases it, so a test can keep the workers busy.
struct HeldService
{
    std::atomic<bool> release{false};
    std::atomic<int> served{0};

    Service service()
    {
        return [this](StreamSocket& socket)
        {
            ++served;
            waitUntil([this] { return release.load(); });
            socket.sendBytes("done", 4);
        };
    }
};

class TCPServerTest : public testing::Test
{
protected:
    TCPServerTest() : listener(SocketAddress("127.0.0.1", 0)), pool(1, 4) {}
    ~TCPServerTest() override { pool.joinAll(); }

    TCPServerParams::Ptr params(int maxThreads, int maxQueued)
    {
        TCPServerParams::Ptr pParams(new TCPServerParams);
        pParams->setMaxThreads(maxThreads);
        pParams->setMaxQueued(maxQueued);
        pParams->setThreadIdleTime(Timespan(0, 100000));
        return pParams;
    }

    ServerSocket listener;
    ThreadPool pool;
};

} // namespace

TEST_F(TCPServerTest, ServesEveryConnectionOnAWorker)
{
    TCPServer server(new ServiceFactory(echo), pool, listener, params(4, 16));
    server.start();
    {
        std::vector<StreamSocket> clients;
        for (int i = 0; i < 3; ++i)
            clients.push_back(StreamSocket(listener.address()));
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ("hello " + std::to_string(i), roundTrip(clients[i], "hello " + std::to_string(i)));
        EXPECT_EQ(3, server.maxConcurrentConnections());
    }
    EXPECT_TRUE(waitUntil([&] { return server.currentConnections() == 0; }));
    EXPECT_EQ(3, server.totalConnections());
    EXPECT_LE(server.currentThreads(), 4);
    EXPECT_EQ(0, server.refusedConnections());
    server.stop();
    server.stop();
}

TEST_F(TCPServerTest, QueuesThenRefusesWhenTheWorkerIsBusy)
{
    // The same with connection objects that the factory made and queued
    // itself after greeting their clients.
    for (const std::string greeting : {"", "hi"})
    {
        SCOPED_TRACE("greeting \"" + greeting + "\"");
        ServerSocket socket(SocketAddress("127.0.0.1", 0));
        HeldService held;
        TCPServerConnectionFactory* pFactory =
            greeting.empty() ? new ServiceFactory(held.service()) : new GreetingFactory(held.service());
        TCPServer server(pFactory, pool, socket, params(1, 1));
        server.start();

        StreamSocket busy(socket.address());
        ASSERT_TRUE(waitUntil([&] { return held.served == 1; }));
        StreamSocket queued(socket.address());
        ASSERT_TRUE(waitUntil([&] { return server.queuedConnections() == 1; }));
        EXPECT_EQ(greeting, receive(queued, greeting.size()));
        StreamSocket refused(socket.address());
        ASSERT_TRUE(waitUntil([&] { return server.refusedConnections() == 1; }));
        EXPECT_EQ(greeting, receive(refused, greeting.size()));
        EXPECT_TRUE(closedByServer(refused));

        held.release = true;
        EXPECT_EQ(greeting + "done", receive(busy, greeting.size() + 4));
        EXPECT_EQ("done", receive(queued, 4));
        EXPECT_TRUE(
            waitUntil([&] { return server.totalConnections() == 2 && server.currentConnections() == 0; }));
        EXPECT_EQ(1, server.maxConcurrentConnections());
        EXPECT_EQ(1, server.refusedConnections());
    }
}

TEST_F(TCPServerTest, ConnectionsWaitForInputWithoutAWorker)
{
    // One worker serves two connections in turns; each closes after its
    // time of silence, and is counted off.
    TCPServer server(new WaitingEchoFactory, pool, listener, params(1, 4));
    server.start();
    StreamSocket first(listener.address());
    StreamSocket second(listener.address());
    for (int round = 0; round < 3; ++round)
    {
        EXPECT_EQ("a", roundTrip(first, "a"));
        EXPECT_EQ("b", roundTrip(second, "b"));
    }
    EXPECT_EQ(1, server.currentThreads());
    EXPECT_EQ(2, server.currentConnections());
    EXPECT_TRUE(closedByServer(first));
    EXPECT_TRUE(closedByServer(second));
    EXPECT_TRUE(waitUntil([&] { return server.currentConnections() == 0; }));
    EXPECT_EQ(2, server.totalConnections());
}

TEST_F(TCPServerTest, AConnectionWhoseWaitRunsOutMayWaitLonger)
{
    std::atomic<int> expiries{0};
    TCPServer server(new ExtendingEchoFactory(expiries), pool, listener, params(1, 4));
    server.start();
    StreamSocket client(listener.address());
    EXPECT_EQ("a", roundTrip(client, "a"));
    // Open, and its input still watched, after two waits ran out.
    ASSERT_TRUE(waitUntil([&] { return expiries == 2; }));
    EXPECT_EQ("b", roundTrip(client, "b"));
    // Then the wait runs out once more, and the connection asks for no more.
    EXPECT_TRUE(closedByServer(client));
    EXPECT_EQ(3, expiries);
}

TEST_F(TCPServerTest, ANewConnectionsFirstInputIsAwaitedWithoutAWorker)
{
    TCPServer server(new GreetingEchoFactory, pool, listener, params(1, 4));
    server.start();
    // A greeting in pieces is answered once whole, and no worker has been
    // needed for it; the connection is then served as any other.
    StreamSocket client(listener.address());
    client.setReceiveTimeout(Timespan(5, 0));
    client.sendBytes("hi", 2);
    Thread::sleep(100);
    EXPECT_EQ(0, server.currentThreads());
    client.sendBytes(" there\n", 7);
    char hello[6] = {};
    ASSERT_EQ(6, client.receiveBytes(hello, sizeof(hello)));
    EXPECT_EQ("hello\n", std::string(hello, sizeof(hello)));
    EXPECT_EQ("a", roundTrip(client, "a"));
    // A greeting that never ends is not waited for past its time.
    StreamSocket silent(listener.address());
    silent.setReceiveTimeout(Timespan(5, 0));
    silent.sendBytes("hi", 2);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(closedByServer(silent));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2000));
}

TEST_F(TCPServerTest, AWaitOfZeroLastsUntilInputComes)
{
    TCPServer server(new HoldingEchoFactory([](StreamSocket&) { return true; }, Timespan(0)), pool, listener,
                     params(1, 4));
    server.start();
    StreamSocket client(listener.address());
    EXPECT_EQ("a", roundTrip(client, "a"));
    Thread::sleep(400);
    EXPECT_EQ(1, server.currentConnections());
    EXPECT_EQ("b", roundTrip(client, "b"));
}

TEST_F(TCPServerTest, InputThatComesWhileTheConnectionIsServedResumesIt)
{
    // The client's next message comes while its connection still runs, and
    // a newcomer is queued, so the worker hands the connection to the
    // poller at once: the input already reported must bring it back.
    TCPServer* pServer = nullptr;
    const auto hold = [&pServer](StreamSocket& socket)
    { return socket.poll(Timespan(0), Socket::SELECT_READ) && pServer->queuedConnections() == 1; };
    TCPServer server(new HoldingEchoFactory(hold), pool, listener, params(1, 4));
    pServer = &server;
    server.start();
    StreamSocket client(listener.address());
    EXPECT_EQ("a", roundTrip(client, "a"));
    EXPECT_EQ("b", roundTrip(client, "b"));
    client.sendBytes("c", 1);
    StreamSocket newcomer(listener.address());
    newcomer.sendBytes("x", 1);
    EXPECT_EQ("c", receive(client, 1));
    EXPECT_EQ("x", receive(newcomer, 1));
    EXPECT_EQ("d", roundTrip(client, "d"));
}

TEST_F(TCPServerTest, InputThatComesWhileAnEdgeTriggeredConnectionIsServedIsNeverLeftUnread)
{
    // With more connections than workers a waiting socket stays watched,
    // edge-triggered, while its connection is served. The client's next
    // message comes while the second run holds the one worker, which does
    // not look for input meanwhile: its edge is taken by the poller's
    // thread and finds no connection waiting. It must bring the connection
    // back as soon as it asks to wait, since no second edge comes for input
    // that is already there.
    const auto hold = [](StreamSocket& socket)
    {
        if (!socket.poll(Timespan(0), Socket::SELECT_READ))
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return true;
    };
    TCPServer server(new HoldingEchoFactory(hold), pool, listener, params(1, 4));
    server.start();
    StreamSocket other(listener.address());
    EXPECT_EQ("o", roundTrip(other, "o"));
    StreamSocket client(listener.address());
    EXPECT_EQ("a", roundTrip(client, "a"));
    ASSERT_EQ(2, server.currentConnections());
    EXPECT_EQ("b", roundTrip(client, "b"));
    client.sendBytes("c", 1);
    client.setReceiveTimeout(Timespan(2, 0));
    char echo = 0;
    try
    {
        client.receiveBytes(&echo, 1);
    }
    catch (const TimeoutException&)
    {
    }
    EXPECT_EQ('c', echo);
}

TEST_F(TCPServerTest, AWaitingConnectionIsWatchedAsTheServerGetsBusyAndQuietAgain)
{
    // Alone on its worker, a connection whose client pauses waits watched
    // only until its input comes; beside a second one it stays watched;
    // alone again, it is back to the first way. Each change of way keeps
    // its input reported.
    TCPServer server(new WaitingEchoFactory, pool, listener, params(1, 4));
    server.start();
    StreamSocket first(listener.address());
    const auto pausedRounds = [](std::vector<StreamSocket*> clients)
    {
        for (int round = 0; round < 3; ++round)
        {
            // Longer than a worker waits for a client that answers at once.
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            for (StreamSocket* pClient : clients)
                EXPECT_EQ("r" + std::to_string(round), roundTrip(*pClient, "r" + std::to_string(round)));
        }
    };
    pausedRounds({&first});
    {
        StreamSocket second(listener.address());
        pausedRounds({&first, &second});
    }
    EXPECT_TRUE(waitUntil([&] { return server.currentConnections() == 1; }));
    pausedRounds({&first});
    EXPECT_EQ(2, server.totalConnections());
}

TEST_F(TCPServerTest, InputIsServedWhileTheOnlyOtherAwakeWorkerIsHeld)
{
    // Awake workers take input from the poller themselves, so its thread
    // leaves input to them; a worker held by a long run takes none, and the
    // input of another connection must still be served before that
    // connection's wait of 300 ms ends (which would close it).
    std::atomic<bool> release{false};
    TCPServer server(
        new HoldingEchoFactory([&release](StreamSocket&) { return release.load(); }, Timespan(0, 300000)),
        pool, listener, params(2, 4));
    server.start();
    StreamSocket first(listener.address());
    EXPECT_EQ("a", roundTrip(first, "a"));
    // The second run keeps its worker.
    EXPECT_EQ("b", roundTrip(first, "b"));
    // The newcomer's wait, shorter than the thread's, has the thread look
    // again while the first worker is held.
    StreamSocket second(listener.address());
    EXPECT_EQ("c", roundTrip(second, "c"));
    // Longer than a worker waits for a client that answers at once.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ("d", roundTrip(second, "d"));
    EXPECT_FALSE(release.load());
    release = true;
    EXPECT_EQ("e", roundTrip(first, "e"));
}

TEST_F(TCPServerTest, AListedConnectionIsServedWhileTheWorkerThatListedItIsHeld)
{
    // A worker that takes many connections with input from one look serves
    // the first and lists the others for the workers that look next. When
    // none looks (one is held by a long run, the other waits in its own
    // lane, where no listed connection comes), the poller's thread hands
    // what is listed to an idle worker or a new one.
    for (const bool otherParked : {false, true})
    {
        SCOPED_TRACE(otherParked);
        HeldService held;
        std::atomic<bool> served{false};
        std::atomic<bool> quickServed{false};
        Kivo::Test::LoopbackConnection<> running, quiet, quick, listedClient;
        // The parked worker waits far longer than the listed connection may.
        TCPServerParams::Ptr pParams = params(2, 4);
        pParams->setThreadIdleTime(Timespan(10, 0));
        auto pDispatcher =
            std::make_shared<TCPServerDispatcher>(new ServiceFactory(held.service()), pool, pParams);
        pDispatcher->enqueue(std::make_unique<ServiceConnection>(running.accepted, held.service(), nullptr));
        ASSERT_TRUE(waitUntil([&] { return held.served == 1; }));
        if (otherParked)
        {
            pDispatcher->enqueue(std::make_unique<ServiceConnection>(
                quick.accepted, [&](StreamSocket&) { quickServed = true; }, nullptr));
            ASSERT_TRUE(waitUntil([&] { return quickServed.load(); }));
            // Longer than a worker looks briefly before it parks.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        // The poller's thread starts with its first waiting connection.
        pDispatcher->awaitFirstInput(
            std::make_unique<ServiceConnection>(quiet.accepted, held.service(), nullptr), Timespan(10, 0));
        std::vector<std::unique_ptr<TCPServerConnection>> listed;
        listed.push_back(std::make_unique<ServiceConnection>(
            listedClient.accepted, [&](StreamSocket&) { served = true; }, nullptr));
        TCPServerDispatcher::State::of(*pDispatcher).list(listed.begin(), listed.end());
        EXPECT_TRUE(waitUntil([&] { return served.load(); }, std::chrono::seconds(2)));
        EXPECT_EQ(1, held.served);
        held.release = true;
        EXPECT_EQ("done", receive(running.client, 4));
        pDispatcher->stop();
        pDispatcher->waitForIdleWorkers();
    }
}

TEST_F(TCPServerTest, WorkersThatComeAndGoLoseNoConnection)
{
    // Workers end after an idle millisecond while connections whose input
    // came are handed to waiting workers: one handed to a worker whose wait
    // ends at that moment must still be served, and every client answered
    // every time. With more clients than workers the worker that went idle
    // last is handed the next connection, with fewer the one that waited
    // longest; as workers end and start, both choices are made.
    const int MAX_THREADS = 4;
    for (const int clientCount : {2 * MAX_THREADS, MAX_THREADS - 1})
    {
        SCOPED_TRACE(clientCount);
        ServerSocket socket(SocketAddress("127.0.0.1", 0));
        TCPServerParams::Ptr pParams = params(MAX_THREADS, 16);
        pParams->setThreadIdleTime(Timespan(0, 1000));
        TCPServer server(new WaitingEchoFactory, pool, socket, pParams);
        server.start();
        const int ROUNDS = 150;
        std::atomic<int> answered{0};
        {
            std::vector<std::thread> clients;
            for (int c = 0; c < clientCount; ++c)
            {
                clients.emplace_back(
                    [&, c]
                    {
                        try
                        {
                            StreamSocket client(socket.address());
                            for (int round = 0; round < ROUNDS; ++round)
                            {
                                // Pauses about as long as a worker waits for
                                // work (the idle time and a millisecond), so
                                // that waits end as connections are handed on.
                                std::this_thread::sleep_for(
                                    std::chrono::microseconds(1500 + 100 * ((round * 7 + c * 3) % 11)));
                                const std::string text = std::to_string(c) + ":" + std::to_string(round);
                                if (roundTrip(client, text) == text)
                                    ++answered;
                            }
                        }
                        catch (const Exception&)
                        {
                            // Not answered in time: counted as missing below.
                        }
                    });
            }
            for (std::thread& client : clients)
                client.join();
        }
        EXPECT_EQ(clientCount * ROUNDS, answered.load());
        EXPECT_TRUE(waitUntil([&] { return server.currentConnections() == 0; }));
        EXPECT_EQ(clientCount, server.totalConnections());
        EXPECT_LE(server.currentThreads(), MAX_THREADS);
    }
}

TEST_F(TCPServerTest, StopDropsQueuedConnectionsAndLetsTheRunningOneFinish)
{
    HeldService held;
    {
        TCPServer server(new ServiceFactory(held.service()), pool, listener, params(1, 4));
        server.start();
        StreamSocket running(listener.address());
        ASSERT_TRUE(waitUntil([&] { return held.served == 1; }));
        StreamSocket queued(listener.address());
        ASSERT_TRUE(waitUntil([&] { return server.queuedConnections() == 1; }));

        server.stop();
        EXPECT_EQ(0, server.queuedConnections());
        EXPECT_TRUE(closedByServer(queued));
        held.release = true;
        EXPECT_EQ("done", receive(running, 4));
        EXPECT_TRUE(waitUntil([&] { return server.currentThreads() == 0; }));
        EXPECT_EQ(1, server.totalConnections());
    }
    EXPECT_EQ(1, held.served);
}

TEST_F(TCPServerTest, AConnectionDroppedAtStopIsDeletedOutsideTheServersLocks)
{
    // stop() deletes the connection object still queued. Its destructor
    // counts it off under the dispatcher's mutex, which a worker holds while
    // it looks at the queue: deleted under the queue's lock, the two would
    // wait for each other. Here the destructor asks the server, on another
    // thread, how many connections are queued: that must be answered.
    HeldService held;
    std::atomic<bool> armed{false};
    std::atomic<bool> answered{false};
    bool answeredInTime = false;
    std::thread asker;
    TCPServer* pServer = nullptr;
    const auto onDelete = [&]
    {
        if (!armed.exchange(false))
            return;
        asker = std::thread(
            [&]
            {
                pServer->queuedConnections();
                answered = true;
            });
        answeredInTime = waitUntil([&] { return answered.load(); }, std::chrono::seconds(2));
    };
    {
        TCPServer server(new GreetingFactory(held.service(), 0, onDelete), pool, listener, params(1, 4));
        pServer = &server;
        server.start();
        StreamSocket running(listener.address());
        ASSERT_TRUE(waitUntil([&] { return held.served == 1; }));
        StreamSocket queued(listener.address());
        ASSERT_TRUE(waitUntil([&] { return server.queuedConnections() == 1; }));
        armed = true;
        server.stop();
        EXPECT_FALSE(armed.load());
        held.release = true;
        EXPECT_EQ("hidone", receive(running, 6));
    }
    if (asker.joinable())
        asker.join();
    EXPECT_TRUE(answeredInTime);
}

TEST_F(TCPServerTest, FailuresGoToTheErrorHandler)
{
    CapturingErrorHandler handler;
    auto failing = [](StreamSocket&) { throw DataFormatException("bad request"); };
    {
        TCPServer server(new ServiceFactory(failing), pool, listener, params(2, 4));
        server.start();
        StreamSocket client(listener.address());
        EXPECT_TRUE(closedByServer(client));
        EXPECT_TRUE(
            waitUntil([&] { return server.totalConnections() == 1 && server.currentConnections() == 0; }));
    }
    ASSERT_EQ(1u, handler.texts().size());
    EXPECT_EQ("Bad data format: bad request", handler.texts()[0]);
}

TEST_F(TCPServerTest, AFailingFactoryGivesBackItsWorker)
{
    CapturingErrorHandler handler;
    TCPServer server(new ServiceFactory(echo, 1), pool, listener, params(1, 4));
    server.start();
    StreamSocket first(listener.address());
    EXPECT_TRUE(closedByServer(first));
    EXPECT_TRUE(waitUntil([&] { return server.currentThreads() == 0; }));
    // With its only worker gone, the server still starts one for the next.
    StreamSocket second(listener.address());
    EXPECT_EQ("ping", roundTrip(second, "ping"));
    EXPECT_TRUE(waitUntil([&] { return !handler.texts().empty(); }));
    EXPECT_EQ("Illegal state: factory failed", handler.texts()[0]);
}

TEST_F(TCPServerTest, ParametersAndNames)
{
    TCPServerParams::Ptr pDefaults(new TCPServerParams);
    EXPECT_EQ(Timespan(10, 0), pDefaults->getThreadIdleTime());
    EXPECT_EQ(0, pDefaults->getMaxThreads());
    EXPECT_EQ(64, pDefaults->getMaxQueued());
    EXPECT_EQ(Thread::PRIO_NORMAL, pDefaults->getThreadPriority());
    EXPECT_THROW(pDefaults->setMaxThreads(0), AssertionViolationException);
    EXPECT_THROW(pDefaults->setMaxQueued(0), AssertionViolationException);
    pDefaults->setThreadPriority(Thread::PRIO_LOW);
    EXPECT_EQ(Thread::PRIO_LOW, pDefaults->getThreadPriority());

    {
        // Never started: nothing to wait for.
        TCPServer server(new ServiceFactory(echo), listener, pDefaults);
        EXPECT_EQ(ThreadPool::defaultPool().capacity(), pDefaults->getMaxThreads());
        EXPECT_EQ(&*pDefaults, &server.params());
    }
    TCPServer server(new ServiceFactory(echo), pool, listener);
    EXPECT_EQ(pool.capacity(), server.params().getMaxThreads());
    EXPECT_EQ(64, server.params().getMaxQueued());
    server.start();
    EXPECT_THROW(server.start(), AssertionViolationException);
    server.stop();
    server.start(); // the same accept thread object runs again
    server.stop();

    ServerSocket wildcard(0);
    EXPECT_EQ("TCPServer: 0.0.0.0:" + std::to_string(wildcard.address().port()),
              TCPServer::threadName(wildcard));
}
