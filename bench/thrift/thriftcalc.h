#ifndef KIVO_BENCH_THRIFTCALC_H
#define KIVO_BENCH_THRIFTCALC_H

// The Thrift peer of the remote-call benchmarks: a threaded server (a
// thread per connection) speaking the binary protocol over buffered
// sockets on loopback, and its clients.

#include <memory>

namespace Kivo
{
namespace Bench
{

class ThriftCalcServer
{
public:
    // Listens on 127.0.0.1 on an ephemeral port and serves until destroyed.
    ThriftCalcServer();
    ~ThriftCalcServer();

    int port() const;

private:
    struct Impl;
    std::unique_ptr<Impl> _pImpl;
};

// One connection to the server; one thread uses it.
class ThriftCalcClient
{
public:
    explicit ThriftCalcClient(int port);
    ~ThriftCalcClient();

    int add(int a, int b);

private:
    struct Impl;
    std::unique_ptr<Impl> _pImpl;
};

} // namespace Bench
} // namespace Kivo

#endif
