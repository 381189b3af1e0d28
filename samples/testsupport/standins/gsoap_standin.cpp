// Stand-in SOAP services built on the generated stubs of gsoap_standin.h,
// for the sample clients' tests. usage: gsoap_standin [LIFETIME_SECONDS]
// Binds 127.0.0.1 on an ephemeral port and prints "listening on
// 127.0.0.1:PORT" first; answers in the SOAP version of each request. The
// last segment of the request path picks the answer: "full" a complete
// answer, "nil" one with its nillable values nil, "fault" a SOAP fault.
// Exits by itself after LIFETIME_SECONDS (default 60).

#include "soapH.h"
#include "standin.nsmap"

#include "kivo/testsupport/gsoappeer.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

namespace
{

std::string scenario(struct soap* soap)
{
    std::string path(soap->path);
    std::string::size_type query = path.find('?');
    if (query != std::string::npos)
        path.erase(query);
    std::string::size_type slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

int main(int argc, char** argv)
{
    const int lifetime = argc > 1 ? std::atoi(argv[1]) : 60;
    const std::time_t deadline = std::time(nullptr) + lifetime;
    struct soap* soap = soap_new1(SOAP_IO_KEEPALIVE);
    soap->accept_timeout = 1;
    soap->send_timeout = soap->recv_timeout = 10;
    const int port = Kivo::Test::GSOAPPeer::bindLoopback(soap);
    if (port == 0)
        return 1;
    std::printf("listening on 127.0.0.1:%d\n", port);
    std::fflush(stdout);
    while (std::time(nullptr) < deadline)
    {
        if (!soap_valid_socket(soap_accept(soap)))
        {
            if (soap->errnum)
            {
                soap_print_fault(soap, stderr);
                break;
            }
            continue; // accept time-out: look at the deadline again
        }
        Kivo::Test::GSOAPPeer::serveAccepted(soap);
    }
    soap_free(soap);
    return 0;
}

int tax__checkVat(struct soap* soap, std::string countryCode, std::string vatNumber,
                  struct tax__checkVatResponse& response)
{
    const std::string kind = scenario(soap);
    if (kind == "fault")
        return soap_sender_fault(soap, "INVALID_INPUT", nullptr);
    response.countryCode = countryCode;
    response.vatNumber = vatNumber;
    response.requestDate = 1714566600; // 2024-05-01T12:30:00Z
    response.valid = kind != "nil";
    if (kind != "nil")
    {
        response.name = soap_new_std__string(soap);
        *response.name = "Kivo Trading GmbH";
        response.address = soap_new_std__string(soap);
        *response.address = "Ringstrasse 1, 1010 Wien";
    }
    return SOAP_OK;
}

int thermo__ConvertTemp(struct soap* soap, double temperature, std::string fromUnit, std::string toUnit,
                        struct thermo__ConvertTempResponse& response)
{
    const std::string kind = scenario(soap);
    if (kind == "fault")
        return soap_sender_fault(soap, "Unknown unit", nullptr);
    if (kind == "nil")
        return SOAP_OK;
    if (fromUnit != "degreeCelsius" || toUnit != "degreeFahrenheit")
        return soap_sender_fault(soap, "Unsupported conversion", nullptr);
    response.ConvertTempResult = static_cast<double*>(soap_malloc(soap, sizeof(double)));
    *response.ConvertTempResult = temperature * 9.0 / 5.0 + 32.0;
    return SOAP_OK;
}
