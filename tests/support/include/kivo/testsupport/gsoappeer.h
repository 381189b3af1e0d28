#ifndef KIVO_TESTSUPPORT_GSOAPPEER_H
#define KIVO_TESTSUPPORT_GSOAPPEER_H

// What the gSOAP peer programs the tests build share. They include this
// after their generated soapH.h, which declares soap_serve.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdio>
#include <cstring>

namespace Kivo
{
namespace Test
{
namespace GSOAPPeer
{

// Binds the server to 127.0.0.1 and an ephemeral port; the port, or 0 after
// printing the fault.
inline int bindLoopback(struct soap* soap)
{
    soap->bind_flags = SO_REUSEADDR;
    if (!soap_valid_socket(soap_bind(soap, "127.0.0.1", 0, 16)))
    {
        soap_print_fault(soap, stderr);
        return 0;
    }
    sockaddr_in address;
    socklen_t length = sizeof(address);
    std::memset(&address, 0, sizeof(address));
    getsockname(soap->master, reinterpret_cast<sockaddr*>(&address), &length);
    return ntohs(address.sin_port);
}

// Serves the connection just accepted, prints a fault other than the
// peer's end of stream, and frees what the requests allocated.
inline void serveAccepted(struct soap* soap)
{
    if (soap_serve(soap) != SOAP_OK && soap->error != SOAP_EOF)
        soap_print_fault(soap, stderr);
    soap_destroy(soap);
    soap_end(soap);
}

// The usual life of a peer server whose soap context is set up: bound to
// loopback, it prints "listening on PORT", serves one connection after the
// other until accepting fails (its accept time-out passes idle), and frees
// the context. Returns the exit status of the program.
inline int serveOnLoopback(struct soap* soap)
{
    const int port = bindLoopback(soap);
    if (port == 0)
        return 1;
    std::printf("listening on %d\n", port);
    std::fflush(stdout);
    while (soap_valid_socket(soap_accept(soap)))
        serveAccepted(soap);
    soap_free(soap);
    return 0;
}

} // namespace GSOAPPeer
} // namespace Test
} // namespace Kivo

#endif
