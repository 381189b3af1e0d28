#ifndef KIVO_BENCH_GSOAPCALC_H
#define KIVO_BENCH_GSOAPCALC_H

#include <memory>
#include <string>

// The calculator of the SOAP peer tests, generated with soapcpp2: a server
// serving it on a loopback port on a thread of its own, and a client that
// calls it over one kept-alive connection. Both keep gSOAP's own types out
// of the benchmark's sources.
namespace GSOAPCalc
{

class Server
{
public:
    // Binds 127.0.0.1 on an ephemeral port and starts serving: one
    // connection after the other, or with threaded each on a thread of its
    // own (for many clients at once).
    explicit Server(bool threaded = false);
    // Stops accepting, waits for the serving thread.
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // "http://127.0.0.1:PORT/calc".
    std::string url() const;

private:
    struct Impl;
    std::unique_ptr<Impl> _pImpl;
};

class Client
{
public:
    explicit Client(const std::string& url);
    ~Client();
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    // a + b as the server computes it; false on any failure.
    bool add(int a, int b, int& result);

private:
    struct Impl;
    std::unique_ptr<Impl> _pImpl;
};

} // namespace GSOAPCalc

#endif
