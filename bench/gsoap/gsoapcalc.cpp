// The gSOAP side of the SOAP call benchmark, built from the code soapcpp2
// generates for the calculator of the SOAP peer tests.
#include "gsoapcalc.h"

#include "calc.nsmap"
#include "soapH.h"

#include <arpa/inet.h>
#include <sys/socket.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

namespace GSOAPCalc
{

namespace
{

const int IO_TIMEOUT_SECONDS = 10;
// Negative gSOAP time-outs are microseconds: the accept loop looks at the
// stop flag five times a second.
const int ACCEPT_TIMEOUT = -200000;

} // namespace

struct Server::Impl
{
    struct soap* pSoap = nullptr;
    int port = 0;
    std::atomic<bool> stop{false};
    std::thread thread;
    // The threads of connections served each on its own, with their copies
    // of the context.
    std::vector<std::thread> connectionThreads;
};

Server::Server(bool threaded) : _pImpl(new Impl)
{
    struct soap* pSoap = soap_new1(SOAP_IO_KEEPALIVE);
    pSoap->bind_flags = SO_REUSEADDR;
    pSoap->accept_timeout = ACCEPT_TIMEOUT;
    pSoap->send_timeout = pSoap->recv_timeout = IO_TIMEOUT_SECONDS;
    if (!soap_valid_socket(soap_bind(pSoap, "127.0.0.1", 0, 16)))
    {
        soap_free(pSoap);
        throw std::runtime_error("gSOAP server: bind failed");
    }
    struct sockaddr_in address;
    socklen_t length = sizeof(address);
    getsockname(pSoap->master, reinterpret_cast<struct sockaddr*>(&address), &length);
    _pImpl->pSoap = pSoap;
    _pImpl->port = ntohs(address.sin_port);
    Impl* pImpl = _pImpl.get();
    _pImpl->thread = std::thread(
        [pImpl, threaded]
        {
            while (!pImpl->stop)
            {
                if (!soap_valid_socket(soap_accept(pImpl->pSoap)))
                    continue;
                if (threaded)
                {
                    struct soap* pCopy = soap_copy(pImpl->pSoap);
                    pImpl->connectionThreads.emplace_back(
                        [pCopy]
                        {
                            soap_serve(pCopy);
                            soap_destroy(pCopy);
                            soap_end(pCopy);
                            soap_free(pCopy);
                        });
                    continue;
                }
                soap_serve(pImpl->pSoap);
                soap_destroy(pImpl->pSoap);
                soap_end(pImpl->pSoap);
            }
        });
}

Server::~Server()
{
    _pImpl->stop = true;
    _pImpl->thread.join();
    // Each ends once its client has closed the connection (or after the
    // I/O time-out).
    for (std::thread& thread : _pImpl->connectionThreads)
        thread.join();
    soap_destroy(_pImpl->pSoap);
    soap_end(_pImpl->pSoap);
    soap_free(_pImpl->pSoap);
}

std::string Server::url() const
{
    return "http://127.0.0.1:" + std::to_string(_pImpl->port) + "/calc";
}

struct Client::Impl
{
    struct soap* pSoap = nullptr;
    std::string url;
};

Client::Client(const std::string& url) : _pImpl(new Impl)
{
    _pImpl->pSoap = soap_new1(SOAP_IO_KEEPALIVE);
    _pImpl->pSoap->send_timeout = _pImpl->pSoap->recv_timeout = _pImpl->pSoap->connect_timeout =
        IO_TIMEOUT_SECONDS;
    _pImpl->url = url;
}

Client::~Client()
{
    soap_destroy(_pImpl->pSoap);
    soap_end(_pImpl->pSoap);
    soap_free(_pImpl->pSoap);
}

bool Client::add(int a, int b, int& result)
{
    const bool ok = soap_call_ns__add(_pImpl->pSoap, _pImpl->url.c_str(), nullptr, a, b, &result) == SOAP_OK;
    soap_destroy(_pImpl->pSoap);
    soap_end(_pImpl->pSoap);
    return ok;
}

} // namespace GSOAPCalc

int ns__add(struct soap*, int a, int b, int* result)
{
    *result = a + b;
    return SOAP_OK;
}

int ns__div(struct soap* soap, int a, int b, int* result)
{
    if (b == 0)
        return soap_sender_fault(soap, "Division by zero", nullptr);
    *result = a / b;
    return SOAP_OK;
}
