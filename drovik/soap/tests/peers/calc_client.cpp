// The peer SOAP client: calc_client URL add|div A B prints the result, or
// "fault: " and the fault string. Switches: PEER_SOAP12=1 SOAP 1.2,
// PEER_CHUNK=1 chunked request, PEER_GZIP=1 compressed request.
#include "calc.nsmap"
#include "soapH.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

// The namespace table with the SOAP 1.2 envelope and encoding first: what
// makes this client send SOAP 1.2.
static struct Namespace namespaces12[] = {
    {"SOAP-ENV", "http://www.w3.org/2003/05/soap-envelope", "http://schemas.xmlsoap.org/soap/envelope/",
     NULL},
    {"SOAP-ENC", "http://www.w3.org/2003/05/soap-encoding", "http://schemas.xmlsoap.org/soap/encoding/",
     NULL},
    {"xsi", "http://www.w3.org/2001/XMLSchema-instance", "http://www.w3.org/*/XMLSchema-instance", NULL},
    {"xsd", "http://www.w3.org/2001/XMLSchema", "http://www.w3.org/*/XMLSchema", NULL},
    {"ns", "urn:ixcalc", NULL, NULL},
    {NULL, NULL, NULL, NULL}};

int main(int argc, char** argv)
{
    if (argc != 5)
    {
        fprintf(stderr, "usage: %s URL add|div A B\n", argv[0]);
        return 2;
    }
    struct soap* soap = soap_new();
    soap->send_timeout = soap->recv_timeout = soap->connect_timeout = 10;
    if (getenv("PEER_SOAP12"))
        soap_set_namespaces(soap, namespaces12);
    if (getenv("PEER_CHUNK"))
        soap_set_omode(soap, SOAP_IO_CHUNK);
    if (getenv("PEER_GZIP"))
        soap_set_omode(soap, SOAP_ENC_ZLIB);
    int result = 0;
    const int a = atoi(argv[3]);
    const int b = atoi(argv[4]);
    const int rc = strcmp(argv[2], "div") == 0 ? soap_call_ns__div(soap, argv[1], NULL, a, b, &result)
                                               : soap_call_ns__add(soap, argv[1], NULL, a, b, &result);
    if (rc == SOAP_OK)
        printf("result %d\n", result);
    else
    {
        const char* text = *soap_faultstring(soap);
        printf("fault: %s\n", text ? text : "(none)");
        soap_print_fault(soap, stdout);
    }
    fflush(stdout);
    soap_destroy(soap);
    soap_end(soap);
    soap_free(soap);
    return rc == SOAP_OK ? 0 : 1;
}
