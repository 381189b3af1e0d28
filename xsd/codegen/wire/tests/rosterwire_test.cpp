// A client built from the classes the schema compiler generates from
// roster.wsdl, with its proxy written from their annotations, against a
// server that gSOAP's wsdl2h and soapcpp2 generate from the same WSDL: the
// unqualified parameters, a date, a time, an optional value and a repeated
// one all arrive, and come back.
#include "rosterproxy.h"

#include "kivo/autoptr.h"
#include "kivo/drovik/soap/transportfactory.h"
#include "kivo/testsupport/peerprocess.h"
#include "roster/Member.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>
#include <vector>

using Kivo::Drovik::SchemaDateValue;
using Kivo::Drovik::SchemaTimeValue;

namespace
{

#ifdef KIVO_ROSTER_PEER_SERVER
const std::string PEER_SERVER = KIVO_ROSTER_PEER_SERVER;
#else
const std::string PEER_SERVER;
#endif

// The annotation lines of a generated header, without their indentation.
std::set<std::string> annotations(const std::string& path)
{
    std::ifstream in(path.c_str());
    std::set<std::string> lines;
    std::string line;
    while (std::getline(in, line))
    {
        const std::string::size_type start = line.find_first_not_of('\t');
        if (start != std::string::npos && line.compare(start, 4, "//@ ") == 0)
            lines.insert(line.substr(start));
    }
    return lines;
}

struct Call
{
    Roster::Member member;
    // The line the server prints with the values it read.
    std::string serverRead;
};

} // namespace

TEST(RosterWire, InterfaceAnnotationsAreWhatTheProxyIsWrittenFrom)
{
    // rosterproxy.cpp writes these into its calls: a generator that gave
    // the parameters another namespace would make the proxy disagree with
    // the classes, and the wire test below would prove only the
    // hand-written proxy.
    const std::set<std::string> written = annotations(KIVO_ROSTER_INTERFACE_HEADER);
    ASSERT_FALSE(written.empty()) << KIVO_ROSTER_INTERFACE_HEADER;
    for (const char* expected : {
             "//@ namespace=\"urn:kivo:roster\"",
             "//@ action=\"urn:kivo:roster#Register\"",
             "//@ name=Register",
             "//@ replyName=RegisterResponse",
             "//@ $name={direction=in, name=name, namespace}",
             "//@ $born={direction=in, name=born, namespace}",
             "//@ $arrives={direction=in, name=arrives, namespace}",
             "//@ $nickname={direction=in, name=nickname, namespace}",
             "//@ $score={direction=in, name=score, namespace}",
             "//@ $name2={direction=out, name=name, namespace}",
             "//@ $born2={direction=out, name=born, namespace}",
             "//@ $arrives2={direction=out, name=arrives, namespace}",
             "//@ $nickname2={direction=out, name=nickname, namespace}",
             "//@ $score2={direction=out, name=score, namespace}",
         })
        EXPECT_EQ(1u, written.count(expected)) << expected;
}

TEST(RosterWire, GeneratedClientAndGSOAPServerOfOneWSDLAgreeOnEveryValue)
{
    if (PEER_SERVER.empty())
        GTEST_SKIP() << "the gSOAP roster server was not built (gsoap and libgsoap-dev are not installed)";
    Kivo::Drovik::SOAP::TransportFactory::registerFactory();
    Kivo::Test::PeerProcess server({PEER_SERVER}, 60);
    const std::string listening = server.waitForLine("listening on ", 10000);
    ASSERT_FALSE(listening.empty()) << "the gSOAP server did not start";
    const std::string port = listening.substr(listening.rfind(' ') + 1);

    Kivo::AutoPtr<RosterClient::RosterProxy> pProxy(new RosterClient::RosterProxy("roster"));
    pProxy->drovik__connect("soap", "http://127.0.0.1:" + port + "/roster");
    Roster::Roster& roster = *pProxy;

    const Call calls[] = {
        {Roster::Member("Ann <Smith> & Co", SchemaDateValue("1990-01-02"), SchemaTimeValue("13:14:15.250Z"),
                        std::string("Annie"), {3, -1, 2147483647}),
         "read name=Ann <Smith> & Co born=1990-01-02 arrives=13:14:15.250Z nickname=Annie "
         "score=3,-1,2147483647"},
        // No nickname, no score; a year beyond 9999 and a zone, a time
        // without one.
        {Roster::Member("Bo", SchemaDateValue("12024-02-29-05:00"), SchemaTimeValue("00:00:00"),
                        Kivo::Optional<std::string>(), {}),
         "read name=Bo born=12024-02-29-05:00 arrives=00:00:00 nickname=(absent) score="},
    };
    for (const Call& call : calls)
    {
        SCOPED_TRACE(call.member.getName());
        const Roster::Member& sent = call.member;
        std::string name;
        SchemaDateValue born;
        SchemaTimeValue arrives;
        Kivo::Optional<std::string> nickname("stale");
        std::vector<int> score{42};
        roster.register_(sent.getName(), sent.getBorn(), sent.getArrives(), sent.getNickname(),
                         sent.getScore(), name, born, arrives, nickname, score);
        // Each call's line names its member: the first line of this call.
        EXPECT_EQ(call.serverRead, server.waitForLine("read name=" + sent.getName() + " ", 5000));
        EXPECT_EQ(sent.getName(), name);
        EXPECT_EQ(sent.getBorn(), born);
        EXPECT_EQ(sent.getArrives(), arrives);
        EXPECT_EQ(sent.getNickname(), nickname);
        EXPECT_EQ(sent.getScore(), score);
    }
    server.stop();
}
