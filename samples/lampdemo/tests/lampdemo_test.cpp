// The lampdemo program as a user meets it: its help, its documents and
// pages over HTTP, and real peers finding, switching and dimming it. Each
// run happens in a network namespace the test makes, whose loopback
// carries the light's multicast.

#include "kivo/net/httpclientsession.h"
#include "kivo/net/httprequest.h"
#include "kivo/net/httpresponse.h"
#include "kivo/streamcopier.h"
#include "kivo/testsupport/externaltool.h"
#include "kivo/testsupport/networknamespaces.h"
#include "kivo/testsupport/peerprocess.h"
#include "kivo/testsupport/temporarydirectory.h"
#include "kivo/testsupport/waituntil.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

using Kivo::Test::PeerProcess;
using Kivo::Test::TemporaryDirectory;

namespace
{

// Directory, set by the build, that holds gupnp_cp.py.
const std::string PEERS = KIVO_GUPNP_PEER_DIR;
const std::string DEVICE_TYPE = "urn:schemas-upnp-org:device:DimmableLight:1";

// An HTTP answer copied out whole, so that it outlives the session it was read from.
struct Reply
{
    int status = 0;
    std::map<std::string, std::string> headers;
    std::string body;
};

// Opens a fresh connection for every call, to the port that InstalledLight writes into the
// settings. A refused connection or a timeout leaves as an exception, which runLight relies on
// while it waits for the light to come up.
Reply request(const std::string& method, const std::string& path,
              const std::map<std::string, std::string>& headers = {}, const std::string& host = "127.0.0.1")
{
    Kivo::Net::HTTPClientSession session(host, 8000);
    // Five seconds, so that a light that accepts the connection but stays silent fails the test
    // instead of hanging it.
    session.setTimeout(Kivo::Timespan(5, 0));
    Kivo::Net::HTTPRequest request(method, path, Kivo::Net::HTTPMessage::HTTP_1_1);
    for (const auto& header : headers)
        request.set(header.first, header.second);
    session.sendRequest(request);
    Kivo::Net::HTTPResponse response;
    // The stream is only borrowed from the session, so it is copied to its end before the session
    // goes out of scope.
    std::istream& body = session.receiveResponse(response);
    Reply reply;
    reply.status = response.getStatus();
    // The map compares names by case, so an expected header has to be spelled exactly as the light
    // sends it. Of a repeated header the last value stays.
    for (const auto& header : response)
        reply.headers[header.first] = header.second;
    std::ostringstream text;
    Kivo::StreamCopier::copyStream(body, text);
    reply.body = text.str();
    return reply;
}

// The program beside its settings: it reads the file named after it in
// its own directory.
class InstalledLight
{
public:
    // Without an interface the light picks the first one that is not a
    // loopback.
    explicit InstalledLight(const std::string& friendlyName, const std::string& interfaceName = "lo")
    {
        // The program looks for its settings beside itself, so each test runs its own copy and
        // tests with different settings do not meet in the build directory.
        std::filesystem::copy_file(LAMPDEMO, program());
        // An empty interface name leaves the key out altogether instead of writing it with an
        // empty value. The & in the manufacturer URL, like the marks in a friendly name, would
        // break an XML document that took it over unescaped.
        _directory.writeFile(
            "lampdemo.properties",
            (interfaceName.empty() ? std::string() : "upnp.interface = " + interfaceName + "\n") +
                "http.port = 8000\n"
                "upnp.device.uuid = 9b1c1e82-6c1f-4d4e-9e1f-7a5c2b3d4e5f\n"
                "upnp.device.friendlyName = " +
                friendlyName +
                "\n"
                "upnp.device.manufacturer = Kivo\n"
                "upnp.device.manufacturerURL = http://example.org/?a=1&b=2\n"
                "upnp.device.modelDescription = A light for tests\n"
                "upnp.device.modelName = lampdemo\n");
    }
    std::string program() const { return _directory.file("lampdemo"); }

private:
    TemporaryDirectory _directory{"kivo-lampdemo"};
};

// Runs the light, waits until it serves at host, runs body, and ends the
// light with SIGTERM, which it must take as a clean end.
void runLight(const std::vector<std::string>& command, const std::string& host,
              const std::function<void(PeerProcess& light)>& body)
{
    PeerProcess light(command, 60);
    // A fatal assertion leaves only this function: body is then not run and the caller goes on
    // with whatever its result strings held before. That is why the callers check those strings
    // themselves afterwards.
    ASSERT_TRUE(Kivo::Test::waitUntil(
        [&]
        {
            // Until the light listens, connecting throws. That counts as not ready yet, so the
            // wait goes on instead of ending the test.
            try
            {
                return request("GET", "/", {}, host).status == 200;
            }
            catch (const std::exception&)
            {
                return false;
            }
        }))
        << light.output();
    // A fatal assertion inside body returns from body alone, so the exit code below is still
    // checked.
    body(light);
    EXPECT_EQ(0, light.stop()) << light.output();
}

// Runs body with a light running in a fresh namespace whose loopback
// carries multicast; returns why it could not run.
std::string withRunningLight(const std::string& friendlyName,
                             const std::function<void(PeerProcess& light)>& body)
{
    // Declared outside the lambda so that the program and its settings last for the whole run.
    InstalledLight installed(friendlyName);
    return Kivo::Test::inMulticastNamespace([&] { runLight({installed.program()}, "127.0.0.1", body); });
}

// Returns an empty string for a well-formed document. Otherwise the text holds the document
// itself, so a failed comparison with "" prints what was refused. It relies on runCommand throwing
// when xmllint exits with an error.
std::string xmllintVerdict(const std::string& document)
{
    TemporaryDirectory directory("kivo-xmllint");
    const std::string path = directory.writeFile("document.xml", document);
    try
    {
        // Checks well-formedness only: without a validation option xmllint compares the document
        // with no schema or DTD.
        Kivo::Test::runCommand("xmllint --noout " + Kivo::Test::shellQuote(path) + " 2>&1");
        return "";
    }
    catch (const std::exception&)
    {
        return "xmllint refuses:\n" + document;
    }
}

TEST(LampDemo, HelpIsPrintedWithoutOpeningASocket)
{
    if (!Kivo::Test::haveCommand("strace"))
        GTEST_SKIP() << "strace is not installed";
    TemporaryDirectory directory("kivo-lampdemo-help");
    const std::string trace = directory.file("trace");
    // In a namespace of its own all the same: a program that ignored the
    // option would start announcing. The leak checker cannot run traced.
    std::string output;
    const std::string reason = Kivo::Test::inMulticastNamespace(
        [&]
        {
            // The trace records socket calls alone, and -f follows threads and child processes, so
            // a socket opened off the main thread shows too. With -o the trace goes to a file of
            // its own and stays out of the help text searched below.
            output = Kivo::Test::runCommand("ASAN_OPTIONS=detect_leaks=0 strace -f -qq -e trace=socket -o " +
                                            trace + " " + Kivo::Test::shellQuote(LAMPDEMO) + " /help");
        });
    if (!reason.empty())
        GTEST_SKIP() << reason;
    EXPECT_NE(std::string::npos,
              output.find("A UPnP sample application implementing a DimmableLight device."));
    EXPECT_NE(std::string::npos, output.find("OPTIONS"));
    // What a hang-up does, as the README says too.
    EXPECT_NE(std::string::npos, output.find("SIGHUP (its terminal closing) end")) << output;
    // strace writes each call as its name and an opening parenthesis, so the absence of this text
    // means that no socket was created.
    EXPECT_EQ(std::string::npos, directory.readFile("trace").find("socket(")) << directory.readFile("trace");
}

TEST(LampDemo, AnUnknownOptionIsAConfigurationError)
{
    // No expected exit code is -1, so a run that never stores a status fails the comparison below.
    int status = -1;
    std::string output;
    const std::string reason = Kivo::Test::inMulticastNamespace(
        [&]
        {
            PeerProcess light({LAMPDEMO, "/nosuchoption"}, 20);
            // Waits for the program to end by itself. Stopping it would hide that it had gone on
            // running despite the bad option.
            status = light.wait(15000);
            output = light.output();
        });
    if (!reason.empty())
        GTEST_SKIP() << reason;
    // 78 is EX_CONFIG in sysexits.h, the conventional exit code for a configuration error. The
    // message names the option without its leading slash.
    EXPECT_EQ(78, status) << output;
    EXPECT_NE(std::string::npos, output.find("Unknown option specified: nosuchoption")) << output;
}

TEST(LampDemo, AMissingSettingStopsItBeforeItServes)
{
    TemporaryDirectory directory("kivo-lampdemo-settings");
    const std::string program = directory.file("lampdemo");
    std::filesystem::copy_file(LAMPDEMO, program);
    // The manufacturer's URL, the model description and the model name are left out as well, yet
    // the message has to name upnp.device.manufacturer. writeFile returns the path, which the
    // message must quote in full.
    const std::string settings =
        directory.writeFile("lampdemo.properties", "upnp.interface = lo\n"
                                                   "upnp.device.uuid = 9b1c1e82-6c1f-4d4e-9e1f-7a5c2b3d4e5f\n"
                                                   "upnp.device.friendlyName = Light\n");
    int status = -1;
    std::string output;
    const std::string reason = Kivo::Test::inMulticastNamespace(
        [&]
        {
            PeerProcess light({program}, 20);
            status = light.wait(15000);
            output = light.output();
        });
    if (!reason.empty())
        GTEST_SKIP() << reason;
    // The configuration error's exit code, the key and the file it read.
    EXPECT_EQ(78, status) << output;
    EXPECT_NE(
        std::string::npos,
        output.find("upnp.device.manufacturer is missing from the configuration: read from " + settings))
        << output;
}

TEST(LampDemo, ServesItsDocumentsAndPages)
{
    // A missing xmllint does not skip the test here: everything else is still checked, and the
    // skip is reported at the end.
    const bool xmllint = Kivo::Test::haveCommand("xmllint");
    const std::string reason = withRunningLight(
        "Lamp <one> & \"two\"",
        [&](PeerProcess& light)
        {
            // The modification date the light gives for the Dimming description. The conditional
            // rows below ask with this very date, a later one and an earlier one: the first two
            // get 304 with no body, the last gets the whole document.
            const std::string dimmingDate = "Wed, 30 Mar 2011 10:20:00 GMT";
            struct Case
            {
                std::string name;
                std::string method;
                std::string path;
                std::map<std::string, std::string> headers;
                int status;
                // Only the headers listed here are compared; others in the reply are ignored.
                std::map<std::string, std::string> expectedHeaders;
                std::string bodyHolds; // "" when the body must be empty
            };
            // No row depends on another, since each has its own connection and none switches or
            // dims the light. The status page therefore shows OFF, the state a new light starts
            // in. The root description is asked for in German and still comes marked as English,
            // and a query string turns a known page into a 404 because the whole request target is
            // looked up.
            const std::vector<Case> cases = {
                {"Dimming description",
                 "GET",
                 "/upnp/Dimming1.xml",
                 {},
                 200,
                 {{"Content-Type", "text/xml"}, {"Last-Modified", dimmingDate}},
                 "<name>retLoadlevelStatus</name>"},
                {"not modified since",
                 "GET",
                 "/upnp/Dimming1.xml",
                 {{"If-Modified-Since", dimmingDate}},
                 304,
                 {{"Content-Length", "0"}},
                 ""},
                {"not modified since later",
                 "GET",
                 "/upnp/Dimming1.xml",
                 {{"If-Modified-Since", "Thu, 31 Mar 2011 00:00:00 GMT"}},
                 304,
                 {{"Content-Length", "0"}},
                 ""},
                {"modified since earlier",
                 "GET",
                 "/upnp/Dimming1.xml",
                 {{"If-Modified-Since", "Tue, 29 Mar 2011 23:59:59 GMT"}},
                 200,
                 {},
                 "<name>StepDelta</name>"},
                {"SwitchPower description",
                 "GET",
                 "/upnp/SwitchPower1.xml",
                 {},
                 200,
                 {{"Last-Modified", "Wed, 30 Mar 2011 10:18:39 GMT"}},
                 "<name>newTargetValue</name>"},
                {"root description",
                 "GET",
                 "/upnp/rootdevice.xml",
                 {{"Accept-Language", "de"}},
                 200,
                 {{"Content-Language", "en"}},
                 "<URLBase>http://127.0.0.1:8000</URLBase>"},
                // Settings are text in the document, never markup.
                {"root description escapes",
                 "GET",
                 "/upnp/rootdevice.xml",
                 {},
                 200,
                 {},
                 "<friendlyName>Lamp &lt;one&gt; &amp; &quot;two&quot;</friendlyName>"},
                {"status page",
                 "GET",
                 "/index.html",
                 {},
                 200,
                 {{"Content-Type", "text/html"}},
                 "Status: OFF"},
                {"query is part of the path", "GET", "/index.html?x=1", {}, 404, {}, "<h1>Not Found</h1>"},
                {"unknown method", "NOTIFY", "/upnp-eventing/Dimming/Dimming.1", {}, 501, {}, ""},
            };
            for (const Case& c : cases)
            {
                SCOPED_TRACE(c.name);
                Reply reply = request(c.method, c.path, c.headers);
                EXPECT_EQ(c.status, reply.status);
                for (const auto& header : c.expectedHeaders)
                {
                    // Indexing adds an empty entry for a header the reply lacks, so a missing
                    // header fails as "" against the expected value. This is why reply is not
                    // const.
                    EXPECT_EQ(header.second, reply.headers[header.first]);
                }
                if (c.bodyHolds.empty())
                {
                    // For a 501 an empty bodyHolds makes no claim about the body; for the 304 rows
                    // it means that nothing may follow the headers.
                    if (c.status != 501)
                    {
                        EXPECT_EQ("", reply.body);
                    }
                }
                else
                {
                    EXPECT_NE(std::string::npos, reply.body.find(c.bodyHolds)) << reply.body;
                }
                // The status page is HTML and the error replies are no documents, so neither goes
                // to xmllint.
                if (xmllint && c.status == 200 && c.path.find(".xml") != std::string::npos)
                {
                    EXPECT_EQ("", xmllintVerdict(reply.body));
                }
            }
            // The descriptions are, byte for byte, the ones the device
            // library was generated from.
            for (const std::string service : {"SwitchPower", "Dimming"})
            {
                SCOPED_TRACE(service);
                // Binary mode keeps the bytes as they are on disk, which an exact comparison
                // needs.
                std::ifstream file(std::string(LAMPDEVICE_SERVICE_DIR) + "/" + service + ".xml",
                                   std::ios::binary);
                std::ostringstream source;
                source << file.rdbuf();
                // A file that could not be opened leaves source empty. Without this check an
                // equally empty reply would pass the comparison below.
                EXPECT_FALSE(source.str().empty());
                // The served name carries the version digit: Dimming.xml on disk is
                // /upnp/Dimming1.xml here.
                EXPECT_EQ(source.str(), request("GET", "/upnp/" + service + "1.xml", {}).body);
            }
            (void)light;
        });
    if (!reason.empty())
        GTEST_SKIP() << reason;
    // Comes last so that the checks above have all run; a failure among them still fails the test
    // despite the skip.
    if (!xmllint)
        GTEST_SKIP() << "xmllint is not installed; the documents were not validated";
}

// Two independent peers use the same light one after the other, first a plain search and then a
// control point. Their output is kept in strings outside the lambda and judged once the light has
// ended.
TEST(LampDemo, RealPeersFindSwitchAndDimTheLight)
{
    if (!Kivo::Test::haveCommand("gssdp-discover"))
        GTEST_SKIP() << "gssdp-discover (gupnp-tools) is not installed";
    const std::string missing = Kivo::Test::whyGUPnPIsMissing();
    if (!missing.empty())
        GTEST_SKIP() << missing;
    std::string discovered;
    std::string controlled;
    std::string lightOutput;
    const std::string reason = withRunningLight(
        "Test light",
        [&](PeerProcess& light)
        {
            // The tool stops searching after its own three seconds; the longer wait below is only
            // a bound in case it hangs.
            PeerProcess discover({"gssdp-discover", "-i", "lo", "--timeout=3", "-t", DEVICE_TYPE}, 20);
            discover.wait(15000);
            discovered = discover.output();
            PeerProcess controlPoint({"/usr/bin/python3", PEERS + "/gupnp_cp.py", "--iface", "lo",
                                      "--timeout", "20", "--target", DEVICE_TYPE, "--events", "3",
                                      "--fail-code", "0", "--dimming"},
                                     40);
            controlPoint.wait(30000);
            controlled = controlPoint.output();
            // Taken while the light still runs, so that a failure of the control point can be
            // shown with both sides of the exchange.
            lightOutput = light.output();
        });
    if (!reason.empty())
        GTEST_SKIP() << reason;
    EXPECT_NE(std::string::npos, discovered.find("Location: http://127.0.0.1:8000/upnp/rootdevice.xml"))
        << discovered;
    EXPECT_NE(std::string::npos, controlled.find("RESULT PASS")) << controlled << "\nThe light:\n"
                                                                 << lightOutput;
    EXPECT_NE(std::string::npos, controlled.find("EVENT Status=True")) << controlled;
    // A new light stands at 100 with a step of 10, so 90 is the level that one step down brings.
    EXPECT_NE(std::string::npos, controlled.find("EVENT LoadLevelStatus=90")) << controlled;
}

// Two hosts: the light picks its network interface by itself, announces
// its address there, and names the address each request came to.
TEST(LampDemo, AnotherHostFindsTheLightOnItsOwnInterface)
{
    if (!Kivo::Test::haveCommand("gssdp-discover"))
        GTEST_SKIP() << "gssdp-discover (gupnp-tools) is not installed";
    Kivo::Test::VethNamespaces hosts;
    if (!hosts.reason().empty())
        GTEST_SKIP() << hosts.reason();
    // The empty name leaves upnp.interface out of the settings, so the light has to choose for
    // itself.
    InstalledLight installed("Far light", "");
    std::string discovered;
    std::string description;
    // The requests and the search run in the second host's namespace, while the command wrapper
    // below starts the light in the first. All traffic between them therefore has to cross the
    // link, and loopback cannot stand in for it.
    const std::string reason = Kivo::Test::onThreadIn(
        [&] { return Kivo::Test::enterNamespace(hosts.second().name); },
        [&]
        {
            runLight(Kivo::Test::inNamespace(hosts.first().name, {installed.program()}),
                     hosts.first().address,
                     [&](PeerProcess&)
                     {
                         description = request("GET", "/upnp/rootdevice.xml", {}, hosts.first().address).body;
                         PeerProcess discover({"gssdp-discover", "-i", hosts.second().interfaceName,
                                               "--timeout=3", "-t", DEVICE_TYPE},
                                              20);
                         discover.wait(15000);
                         discovered = discover.output();
                     });
        });
    if (!reason.empty())
        GTEST_SKIP() << reason;
    // The document and the search answer must name the same base. A loopback address in either
    // would lead the second host back to itself.
    const std::string base = "http://" + hosts.first().address + ":8000";
    EXPECT_NE(std::string::npos, description.find("<URLBase>" + base + "</URLBase>")) << description;
    EXPECT_NE(std::string::npos, discovered.find("Location: " + base + "/upnp/rootdevice.xml")) << discovered;
}

} // namespace
