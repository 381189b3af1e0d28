// The peer SOAP server of the roster, built with wsdl2h and soapcpp2 from
// the same WSDL as the client: serves on 127.0.0.1 and an ephemeral port,
// prints "listening on PORT", then for every request one line "read ..."
// with the values it read, and answers with those values. Ends when stopped
// or idle for 60 seconds.
#include "RosterBinding.nsmap"
#include "soapH.h"

#include "kivo/testsupport/gsoappeer.h"

#include <cstdio>
#include <string>

int main()
{
    struct soap* soap = soap_new();
    soap->accept_timeout = 60;
    soap->send_timeout = soap->recv_timeout = 10;
    // Elements the schema does not name are errors, not skipped in silence.
    soap_set_imode(soap, SOAP_XML_STRICT);
    return Kivo::Test::GSOAPPeer::serveOnLoopback(soap);
}

int __ns1__Register(struct soap*, ns1__Member* request, ns1__Member& response)
{
    std::string scores;
    for (int score : request->score)
        scores += (scores.empty() ? "" : ",") + std::to_string(score);
    printf("read name=%s born=%s arrives=%s nickname=%s score=%s\n", request->name.c_str(),
           request->born.c_str(), request->arrives.c_str(),
           request->nickname ? request->nickname->c_str() : "(absent)", scores.c_str());
    fflush(stdout);
    response.name = request->name;
    response.born = request->born;
    response.arrives = request->arrives;
    response.nickname = request->nickname;
    response.score = request->score;
    return SOAP_OK;
}
