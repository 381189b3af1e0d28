/*
 * Runs a Thrift calculator service and its client over loopback TCP. The server's constructor
 * starts a serving thread and returns once the port is known, so a caller can pass port() straight
 * to a client. Both ends use the binary protocol, which has to match for them to understand each
 * other.
 */
#include "thriftcalc.h"

#include "Calc.h"

#include <thrift/concurrency/ThreadFactory.h>
#include <thrift/protocol/TBinaryProtocol.h>
#include <thrift/server/TThreadedServer.h>
#include <thrift/transport/TBufferTransports.h>
#include <thrift/transport/TServerSocket.h>
#include <thrift/transport/TSocket.h>

#include <chrono>
#include <thread>

namespace Kivo
{
namespace Bench
{

namespace
{

using apache::thrift::protocol::TBinaryProtocol;
using apache::thrift::protocol::TBinaryProtocolFactory;
using apache::thrift::server::TThreadedServer;
using apache::thrift::transport::TBufferedTransport;
using apache::thrift::transport::TBufferedTransportFactory;
using apache::thrift::transport::TServerSocket;
using apache::thrift::transport::TSocket;

class CalcHandler : public CalcIf
{
public:
    int32_t add(const int32_t a, const int32_t b) override { return a + b; }
};

} // namespace

struct ThriftCalcServer::Impl
{
    std::shared_ptr<TServerSocket> pSocket;
    std::shared_ptr<TThreadedServer> pServer;
    std::thread thread;
};

ThriftCalcServer::ThriftCalcServer() : _pImpl(new Impl)
{
    // Port 0 lets the system pick a free port, so runs do not collide on a fixed one.
    _pImpl->pSocket = std::make_shared<TServerSocket>("127.0.0.1", 0);
    _pImpl->pServer = std::make_shared<TThreadedServer>(
        std::make_shared<CalcProcessor>(std::make_shared<CalcHandler>()), _pImpl->pSocket,
        std::make_shared<TBufferedTransportFactory>(), std::make_shared<TBinaryProtocolFactory>());
    // serve() blocks until stop() is called, hence the separate thread. It reaches the server
    // through this, so the object must outlive the thread.
    _pImpl->thread = std::thread([this] { _pImpl->pServer->serve(); });
    // The port is known once the server listens.
    while (_pImpl->pSocket->getPort() == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

ThriftCalcServer::~ThriftCalcServer()
{
    // Stopping comes first because join() waits for serve() to return; destroying a thread still
    // joinable would end the program.
    _pImpl->pServer->stop();
    _pImpl->thread.join();
}

int ThriftCalcServer::port() const
{
    return _pImpl->pSocket->getPort();
}

struct ThriftCalcClient::Impl
{
    std::shared_ptr<TSocket> pSocket;
    std::shared_ptr<TBufferedTransport> pTransport;
    std::unique_ptr<CalcClient> pClient;
};

ThriftCalcClient::ThriftCalcClient(int port) : _pImpl(new Impl)
{
    _pImpl->pSocket = std::make_shared<TSocket>("127.0.0.1", port);
    // Without this, Nagle's algorithm could hold back small requests and distort the measured
    // latency.
    _pImpl->pSocket->setNoDelay(true);
    _pImpl->pTransport = std::make_shared<TBufferedTransport>(_pImpl->pSocket);
    _pImpl->pClient.reset(new CalcClient(std::make_shared<TBinaryProtocol>(_pImpl->pTransport)));
    _pImpl->pTransport->open();
}

ThriftCalcClient::~ThriftCalcClient()
{
    _pImpl->pTransport->close();
}

int ThriftCalcClient::add(int a, int b)
{
    return _pImpl->pClient->add(a, b);
}

} // namespace Bench
} // namespace Kivo
