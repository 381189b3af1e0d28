#include "addcalls.h"
#include "kivo/drovik/tcp/connectionmanager.h"
#include "kivo/drovik/tcp/transport.h"
#include "kivo/exception.h"
#include "kivo/net/serversocket.h"
#include "kivo/net/socketaddress.h"
#include "kivo/net/streamsocket.h"
#include "kivo/thread.h"
#include "kivo/threadpool.h"
#include "servedcalculator.h"
#include "testservice.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#ifdef KIVO_BENCH_THRIFT
#include "thriftcalc.h"
#endif

namespace
{

using Kivo::AutoPtr;
using Kivo::Drovik::Test::CalculatorProxy;
using Kivo::Net::ServerSocket;
using Kivo::Net::SocketAddress;
using Kivo::Net::StreamSocket;

// Each raw socket waits in its receives with a time-out, as every socket
// of a call does (a connection's reader polls for 200 ms in the receive
// itself): a timed wait costs the kernel more than an endless one.
const Kivo::Timespan RECEIVE_TIMEOUT(0, 200000);

// Reads exactly length octets, waiting out receive time-outs; false when
// the peer closed first.
bool receiveAll(StreamSocket& socket, char* buffer, int length)
{
    for (int got = 0; got < length;)
    {
        int n = 0;
        try
        {
            n = socket.receiveBytes(buffer + got, length - got);
        }
        catch (const Kivo::TimeoutException&)
        {
            continue;
        }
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

// The octets of the frames of a call of add(a, b): the request frame and
// the reply frame.
const int REQUEST_SIZE = 52;
const int REPLY_SIZE = 36;

void prepareSocket(StreamSocket& socket)
{
    socket.setNoDelay(true);
    socket.setReceiveTimeout(RECEIVE_TIMEOUT);
}

// The lower bound of a call: a message of the request's size sent over
// loopback TCP to a thread that answers with one of the reply's size.
void rawPingPong(benchmark::State& state)
{
    ServerSocket server(SocketAddress("127.0.0.1", 0));
    Kivo::Thread thread;
    thread.start(
        [](void* p)
        {
            StreamSocket peer = static_cast<ServerSocket*>(p)->acceptConnection();
            prepareSocket(peer);
            char buffer[REQUEST_SIZE] = {};
            while (receiveAll(peer, buffer, REQUEST_SIZE) && sendAll(peer, buffer, REPLY_SIZE))
            {
            }
        },
        &server);
    StreamSocket client(server.address());
    prepareSocket(client);
    char buffer[REQUEST_SIZE] = {};
    for (auto _ : state)
    {
        if (!sendAll(client, buffer, REQUEST_SIZE) || !receiveAll(client, buffer, REPLY_SIZE))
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
// CALLERS threads, each with a proxy of its own; all of them share one
// connection, as every transport to one end point does.
void tcpCallsSharingAConnection(benchmark::State& state)
{
    Kivo::ThreadPool clientPool("client", 2, 16);
    Kivo::ThreadPool serverPool("server", 2, 64);
    Kivo::Drovik::TCP::ConnectionManager clientManager(clientPool);
    Kivo::Drovik::TCP::ConnectionManager serverManager(serverPool);
    {
        Kivo::Drovik::TCP::Testing::ServedCalculator served(clientManager, serverManager);
        std::vector<AutoPtr<CalculatorProxy>> proxies;
        std::vector<Kivo::Bench::Adder> adders;
        for (int i = 0; i < Kivo::Bench::CALLERS; ++i)
        {
            AutoPtr<CalculatorProxy> pProxy = new CalculatorProxy("calc1");
            pProxy->drovik__connect(Kivo::Drovik::TCP::Transport::PROTOCOL, served.uri);
            proxies.push_back(pProxy);
            CalculatorProxy* pCaller = pProxy.get();
            adders.push_back([pCaller](Kivo::Int32 a, Kivo::Int32 b) { return pCaller->add(a, b); });
        }
        // The shared connection is opened before the timed loop, as the
        // peer's clients connect before theirs: otherwise the first
        // iteration's other callers would wait for it to be opened.
        if (proxies.front()->add(0, 1) != 1)
        {
            state.SkipWithError("wrong sum");
            return;
        }
        Kivo::Bench::callFromManyThreads(state, adders);
        adders.clear();
        proxies.clear();
    }
    clientManager.shutdown();
    serverManager.shutdown();
}

#ifdef KIVO_BENCH_THRIFT
// The peer's add: one client (and one connection) per thread, as Thrift's
// clients are not shared between threads.
void thriftCall(benchmark::State& state)
{
    Kivo::Bench::ThriftCalcServer server;
    Kivo::Bench::ThriftCalcClient client(server.port());
    Kivo::Bench::callAdd(state, client);
}

void thriftCallsFromManyThreads(benchmark::State& state)
{
    Kivo::Bench::ThriftCalcServer server;
    std::vector<std::shared_ptr<Kivo::Bench::ThriftCalcClient>> clients;
    std::vector<Kivo::Bench::Adder> adders;
    for (int i = 0; i < Kivo::Bench::CALLERS; ++i)
    {
        auto pClient = std::make_shared<Kivo::Bench::ThriftCalcClient>(server.port());
        clients.push_back(pClient);
        adders.push_back([pClient](Kivo::Int32 a, Kivo::Int32 b) { return pClient->add(a, b); });
    }
    Kivo::Bench::callFromManyThreads(state, adders);
}
#endif

// Wall-clock time: most of a call is spent waiting for the other side.
const bool registered = []
{
    benchmark::RegisterBenchmark("RemoteCall/add/peer:raw-tcp", rawPingPong)
        ->UseRealTime()
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("RemoteCall/add/kivo:tcp", tcpCall)
        ->UseRealTime()
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("RemoteCall/add-16-threads/kivo:tcp", tcpCallsSharingAConnection)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
#ifdef KIVO_BENCH_THRIFT
    benchmark::RegisterBenchmark("RemoteCall/add/peer:thrift", thriftCall)
        ->UseRealTime()
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("RemoteCall/add-16-threads/peer:thrift", thriftCallsFromManyThreads)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
#endif
    return true;
}();

} // namespace
