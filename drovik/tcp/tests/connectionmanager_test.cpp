#include "kivo/drovik/tcp/connectionmanager.h"

#include "kivo/drovik/tcp/socketfactory.h"
#include "kivo/exception.h"
#include "kivo/net/netexception.h"
#include "kivo/net/socketimpl.h"
#include "kivo/net/tcpserver.h"
#include "kivo/net/tcpserverconnection.h"
#include "kivo/net/tcpserverconnectionfactory.h"
#include "kivo/net/tcpserverparams.h"
#include "kivo/thread.h"
#include "kivo/threadpool.h"
#include "tcptestsupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>

using namespace Kivo::Drovik::TCP;
using namespace Kivo::Drovik::TCP::Testing;
using Kivo::Test::waitUntil;

namespace
{

// Serves each accepted socket with a protocol connection, or, when silent,
// keeps it open without ever sending HELO. A busy server serves each one
// only after delayMs, as one whose threads are all taken. Counts accepted
// sockets.
class PeerServer
{
public:
    explicit PeerServer(bool silent = false, long delayMs = 0)
        : _pool("peers", 1, 8), _socket(Kivo::Net::SocketAddress("127.0.0.1", 0)),
          _server(Kivo::Net::TCPServerConnectionFactory::Ptr(new Factory(*this)), _pool, _socket),
          _silent(silent), _delayMs(delayMs)
    {
        _server.start();
    }

    ~PeerServer()
    {
        _stopping = true;
        _server.stop();
        _pool.joinAll();
    }

    std::string uri() const { return "drovik.tcp://" + _socket.address().toString() + "/tcp/Type/Object"; }
    int accepted() const { return _accepted; }
    // Closes the server side of every connection made so far.
    void closeAll() { _closeGeneration++; }

private:
    class Peer : public Kivo::Net::TCPServerConnection
    {
    public:
        Peer(const Kivo::Net::StreamSocket& socket, PeerServer& owner)
            : TCPServerConnection(socket), _owner(owner)
        {
        }

        void run() override
        {
            _owner._accepted++;
            if (_owner._silent)
            {
                while (!_owner._stopping)
                    Kivo::Thread::sleep(20);
                return;
            }
            for (long waited = 0; waited < _owner._delayMs && !_owner._stopping; waited += 20)
                Kivo::Thread::sleep(20);
            Connection::Ptr pConnection = new Connection(socket(), Connection::MODE_SERVER);
            int generation = _owner._closeGeneration;
            Kivo::Thread runner;
            runner.start(*pConnection);
            while (!runner.tryJoin(20))
            {
                if (_owner._stopping || _owner._closeGeneration != generation)
                    pConnection->close();
            }
        }

    private:
        PeerServer& _owner;
    };

    class Factory : public Kivo::Net::TCPServerConnectionFactory
    {
    public:
        explicit Factory(PeerServer& owner) : _owner(owner) {}
        Kivo::Net::TCPServerConnection* createConnection(const Kivo::Net::StreamSocket& socket) override
        {
            return new Peer(socket, _owner);
        }

    private:
        PeerServer& _owner;
    };

    Kivo::ThreadPool _pool;
    Kivo::Net::ServerSocket _socket;
    Kivo::Net::TCPServer _server;
    const bool _silent;
    const long _delayMs;
    std::atomic<bool> _stopping{false};
    std::atomic<int> _accepted{0};
    std::atomic<int> _closeGeneration{0};
};

} // namespace

class ConnectionManagerTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        manager.shutdown();
        // Client connections end with their BYE exchange.
        EXPECT_TRUE(waitUntil([&] { return pool.used() == 0; }));
    }

    Kivo::ThreadPool pool{"clients", 1, 8};
    ConnectionManager manager{pool};
};

TEST_F(ConnectionManagerTest, ConcurrentCallersShareOneNewConnection)
{
    PeerServer server;
    Kivo::URI uri(server.uri());
    // Two threads asking at once for the same endpoint.
    std::atomic<int> done{0};
    struct Call
    {
        ConnectionManager* pManager;
        Kivo::URI uri;
        Connection::Ptr result;
        std::atomic<int>* pDone;
    };
    Call a{&manager, uri, {}, &done};
    Call b{&manager, uri, {}, &done};
    auto body = [](void* p)
    {
        auto* pCall = static_cast<Call*>(p);
        pCall->result = pCall->pManager->getConnection(pCall->uri);
        (*pCall->pDone)++;
    };
    Kivo::Thread ta;
    Kivo::Thread tb;
    ta.start(body, &a);
    tb.start(body, &b);
    ta.join();
    tb.join();
    ASSERT_TRUE(a.result);
    EXPECT_EQ(a.result, b.result);
    EXPECT_EQ(server.accepted(), 1);
    EXPECT_EQ(a.result->state(), Connection::STATE_ESTABLISHED);
    EXPECT_EQ(a.result->getIdleTimeout(), Kivo::Timespan(60, 0));
    EXPECT_EQ(manager.getConnection(uri), a.result);
}

TEST_F(ConnectionManagerTest, EndedConnectionIsReplacedAndDroppedByFind)
{
    PeerServer server;
    Kivo::URI uri(server.uri());
    Connection::Ptr pFirst = manager.getConnection(uri);
    Kivo::Net::SocketAddress key = pFirst->remoteAddress();
    EXPECT_EQ(manager.findConnection(key), pFirst);

    server.closeAll();
    ASSERT_TRUE(waitUntil([&] { return pFirst->state() == Connection::STATE_CLOSED; }));
    EXPECT_FALSE(manager.findConnection(key));

    Connection::Ptr pSecond = manager.getConnection(uri);
    EXPECT_NE(pSecond, pFirst);
    EXPECT_EQ(server.accepted(), 2);
}

TEST_F(ConnectionManagerTest, SilentServerMakesHandshakeTimeOut)
{
    EXPECT_EQ(Kivo::Timespan(4, 0), manager.getHandshakeTimeout());
    manager.setHandshakeTimeout(Kivo::Timespan(0, 500000));
    PeerServer server(true);
    Kivo::URI uri(server.uri());
    auto start = std::chrono::steady_clock::now();
    try
    {
        manager.getConnection(uri);
        FAIL() << "no time-out";
    }
    catch (const Kivo::TimeoutException& exc)
    {
        EXPECT_EQ(exc.message(),
                  "Timeout while waiting for handshake completion with endpoint: " + uri.toString());
    }
    auto waited =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    EXPECT_GE(waited.count(), 400);
    EXPECT_LE(waited.count(), 5000);
}

// A connection that a busy server takes up late still completes its
// handshake: the client waits for the server's HELO as long as the manager
// waits for the handshake, not a shorter time of its own.
TEST_F(ConnectionManagerTest, BusyServerCompletesTheHandshakeWithinTheManagersTimeOut)
{
    PeerServer server(false, 2300);
    Connection::Ptr pConnection = manager.getConnection(Kivo::URI(server.uri()));
    EXPECT_EQ(pConnection->state(), Connection::STATE_ESTABLISHED);
}

TEST_F(ConnectionManagerTest, RefusedConnectionPassesTheNetworkErrorAndLeavesNothingPending)
{
    std::string uri;
    {
        Kivo::Net::ServerSocket closed(Kivo::Net::SocketAddress("127.0.0.1", 0));
        uri = "drovik.tcp://" + closed.address().toString() + "/tcp/T/O";
    }
    EXPECT_THROW(manager.getConnection(Kivo::URI(uri)), Kivo::Exception);
    // Not stuck pending: a second attempt fails the same way at once.
    EXPECT_THROW(manager.getConnection(Kivo::URI(uri)), Kivo::Exception);
}

namespace
{

// Makes the socket that the kernel may make when a connection on loopback
// goes to a port that nobody listens on any more: one whose source port is
// that same port, so that it is connected to itself.
class SelfConnectingFactory : public SocketFactory
{
public:
    Kivo::Net::StreamSocket createSocket(const Kivo::URI&) override
    {
        Kivo::Net::StreamSocket socket;
        socket.impl()->bind(Kivo::Net::SocketAddress("127.0.0.1", 0), true);
        socket.connect(socket.address());
        return socket;
    }
};

} // namespace

// A socket connected to itself would answer its own handshake and stay
// open for good: it counts as refused, and nothing of it is kept.
TEST_F(ConnectionManagerTest, SocketConnectedToItselfIsRefusedAndClosed)
{
    ConnectionManager selfManager(new SelfConnectingFactory, pool);
    const std::size_t before = openDescriptors();
    for (int attempt = 0; attempt < 3; ++attempt)
        EXPECT_THROW(selfManager.getConnection(Kivo::URI("drovik.tcp://127.0.0.1:9/tcp/T/O")),
                     Kivo::Net::ConnectionRefusedException);
    EXPECT_EQ(openDescriptors(), before);
    EXPECT_EQ(pool.used(), 0);
}

TEST_F(ConnectionManagerTest, AConnectionLookedForDuringItsHandshakeIsFoundOnceEstablished)
{
    // A server connection is registered before its handshake ends: a look
    // meanwhile finds nothing yet, and drops nothing.
    SocketPair pair;
    RunningConnection client(pair.client, Connection::MODE_CLIENT);
    RunningConnection server(pair.accepted, Connection::MODE_SERVER);
    manager.registerConnection(server.ptr());
    EXPECT_FALSE(manager.findConnection(client->localAddress()));
    server.start();
    client.start();
    ASSERT_TRUE(server->waitReady(Kivo::Timespan(5, 0)));
    EXPECT_EQ(manager.findConnection(client->localAddress()), server.ptr());
    manager.unregisterConnection(server.ptr());
}

TEST_F(ConnectionManagerTest, RegisteredServerConnectionsAreFoundByPeerAddress)
{
    SocketPair first;
    RunningConnection firstClient(first.client, Connection::MODE_CLIENT);
    RunningConnection firstServer(first.accepted, Connection::MODE_SERVER);
    firstServer.start();
    firstClient.start();
    ASSERT_TRUE(firstServer->waitReady(Kivo::Timespan(5, 0)));

    manager.setIdleTimeout(Kivo::Timespan(0));
    manager.registerConnection(firstServer.ptr());
    EXPECT_EQ(firstServer->getIdleTimeout(), Kivo::Timespan(0));
    // A URI naming the client's end finds the server connection: no socket.
    Kivo::URI uri("drovik.tcp://" + firstClient->localAddress().toString() + "/tcp/T/O#1");
    EXPECT_EQ(manager.getConnection(uri), firstServer.ptr());

    // A second connection under the same peer address aborts the first;
    // unregistering the replaced one leaves the newer in place.
    Connection::Ptr pNewer = new Connection(first.accepted, Connection::MODE_SERVER);
    manager.registerConnection(pNewer);
    EXPECT_TRUE(waitUntil([&] { return firstServer->state() == Connection::STATE_ABORTED; }));
    manager.unregisterConnection(firstServer.ptr());
    EXPECT_FALSE(manager.findConnection(firstClient->localAddress()));
    manager.unregisterConnection(pNewer);
}
