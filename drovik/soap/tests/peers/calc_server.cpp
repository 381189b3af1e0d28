// The peer SOAP server: serves the calculator on 127.0.0.1 and an ephemeral
// port, prints "listening on PORT" and serves until it is stopped or idle
// for 60 seconds. Switches: PEER_CHUNK=1 chunked replies, PEER_GZIP=1
// compressed replies, PEER_NIL=1 null fields sent as nil elements.
#include "calc.nsmap"
#include "soapH.h"

#include "kivo/testsupport/gsoappeer.h"

#include <cstdio>
#include <cstdlib>

int main()
{
    struct soap* soap = soap_new1(SOAP_IO_KEEPALIVE);
    soap->accept_timeout = 60;
    soap->send_timeout = soap->recv_timeout = 10;
    if (getenv("PEER_CHUNK"))
        soap_set_omode(soap, SOAP_IO_CHUNK);
    if (getenv("PEER_GZIP"))
        soap_set_omode(soap, SOAP_ENC_ZLIB);
    if (getenv("PEER_NIL"))
        soap_set_mode(soap, SOAP_XML_NIL);
    return Kivo::Test::GSOAPPeer::serveOnLoopback(soap);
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
