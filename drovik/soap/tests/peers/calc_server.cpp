// The peer SOAP server: serves the calculator on 127.0.0.1 and an ephemeral
// port, prints "listening on PORT" and serves until it is stopped or idle
// for 60 seconds. Switches: PEER_CHUNK=1 chunked replies, PEER_GZIP=1
// compressed replies, PEER_NIL=1 null fields sent as nil elements.
#include "calc.nsmap"
#include "soapH.h"

#include <arpa/inet.h>
#include <cstdio>
#include <cstdlib>
#include <sys/socket.h>

int main()
{
    struct soap* soap = soap_new1(SOAP_IO_KEEPALIVE);
    soap->bind_flags = SO_REUSEADDR;
    soap->accept_timeout = 60;
    soap->send_timeout = soap->recv_timeout = 10;
    if (getenv("PEER_CHUNK"))
        soap_set_omode(soap, SOAP_IO_CHUNK);
    if (getenv("PEER_GZIP"))
        soap_set_omode(soap, SOAP_ENC_ZLIB);
    if (getenv("PEER_NIL"))
        soap_set_mode(soap, SOAP_XML_NIL);
    if (!soap_valid_socket(soap_bind(soap, "127.0.0.1", 0, 16)))
    {
        soap_print_fault(soap, stderr);
        return 1;
    }
    struct sockaddr_in address;
    socklen_t length = sizeof(address);
    getsockname(soap->master, reinterpret_cast<struct sockaddr*>(&address), &length);
    printf("listening on %d\n", ntohs(address.sin_port));
    fflush(stdout);
    for (;;)
    {
        if (!soap_valid_socket(soap_accept(soap)))
            break;
        if (soap_serve(soap) != SOAP_OK && soap->error != SOAP_EOF)
            soap_print_fault(soap, stderr);
        soap_destroy(soap);
        soap_end(soap);
    }
    soap_free(soap);
    return 0;
}

int ns__add(struct soap*, int a, int b, int* result)
{
    *result = a + b;
    return SOAP_OK;
}

int ns__div(struct soap* soap, int a, int b, int* result)
{
    if (b == 0)
        return soap_sender_fault(soap, "Division by zero", "<detail-text>b was 0</detail-text>");
    *result = a / b;
    return SOAP_OK;
}
