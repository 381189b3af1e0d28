#include "kivo/drovik/tcp/connectionmanager.h"
#include "kivo/drovik/tcp/transport.h"
#include "kivo/net/serversocket.h"
#include "kivo/net/socketaddress.h"
#include "kivo/net/streamsocket.h"
#include "kivo/thread.h"
#include "kivo/threadpool.h"
#include "servedcalculator.h"
#include "addcalls.h"
#include "testservice.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace
{

using Kivo::AutoPtr;
using Kivo::Drovik::Test::CalculatorProxy;
using Kivo::Net::ServerSocket;
using Kivo::Net::SocketAddress;
using Kivo::Net::StreamSocket;

// Reads exactly length octets; false when the peer closed first.
bool receiveAll(StreamSocket& socket, char* buffer, int length)
{
    for (int got = 0; got < length;)
    {
        int n = socket.receiveBytes(buffer + got, length - got);
        if (n <= 0)
            return false;
        got += n;
    }
    return true;
}

bool sendAll(StreamSocket& socket, const char* buffer, int length)
{
    for (int sent = 0; sent < length;)
    {
        int n = socket.sendBytes(buffer + sent, length - sent);
        if (n <= 0)
            return false;
        sent += n;
    }
    return true;
}

// The lower bound of a call: a message of size octets sent over
// loopback TCP to a thread that sends the same number of octets back.
void rawPingPong(benchmark::State& state, int size)
{
    ServerSocket server(SocketAddress("127.0.0.1", 0));
    struct Echo
    {
        ServerSocket* pServer;
        int size;
    } echo{&server, size};
    Kivo::Thread thread;
    thread.start(
        [](void* p)
        {
            auto& e = *static_cast<Echo*>(p);
            StreamSocket peer = e.pServer->acceptConnection();
            peer.setNoDelay(true);
            std::vector<char> buffer(std::size_t(e.size));
            while (receiveAll(peer, buffer.data(), e.size) && sendAll(peer, buffer.data(), e.size))
            {
            }
        },
        &echo);
    StreamSocket client(server.address());
    client.setNoDelay(true);
    std::vector<char> buffer(std::size_t(size), 'x');
    for (auto _ : state)
    {
        if (!sendAll(client, buffer.data(), size) || !receiveAll(client, buffer.data(), size))
        {
            state.SkipWithError("echo failed");
            break;
        }
    }
    client.close();
    thread.join();
}

// A call of add(a, b) through a proxy over the TCP transport on loopback,
// the listener and the client on their own connection managers.
void tcpCall(benchmark::State& state)
{
    Kivo::ThreadPool clientPool("client", 2, 16);
    Kivo::ThreadPool serverPool("server", 2, 16);
    Kivo::Drovik::TCP::ConnectionManager clientManager(clientPool);
    Kivo::Drovik::TCP::ConnectionManager serverManager(serverPool);
    {
        Kivo::Drovik::TCP::Testing::ServedCalculator served(clientManager, serverManager);
        AutoPtr<CalculatorProxy> pProxy = new CalculatorProxy("calc1");
        pProxy->drovik__connect(Kivo::Drovik::TCP::Transport::PROTOCOL, served.uri);
        Kivo::Bench::callAdd(state, *pProxy);
        pProxy = nullptr;
    }
    clientManager.shutdown();
    serverManager.shutdown();
}
// Wall-clock time: most of a call is spent waiting for the other side.
// The raw messages are of the size of the call's request frame.
const bool registered = []
{
    benchmark::RegisterBenchmark("RemoteCall/add/peer:raw-tcp", rawPingPong, 96)
        ->UseRealTime()
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("RemoteCall/add/kivo:tcp", tcpCall)
        ->UseRealTime()
        ->Unit(benchmark::kMicrosecond);
    return true;
}();

} // namespace
