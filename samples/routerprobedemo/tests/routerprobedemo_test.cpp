// The gateway client as a program: its options, its commands against a
// real gateway (miniupnpd) that it finds by SSDP on a link between two
// network namespaces the test made, and hostile advertisements on such a
// link.

#include "descriptionserver.h"

#include "kivo/net/multicastsocket.h"
#include "kivo/net/networkinterface.h"
#include "kivo/samples/descriptionfetch.h"
#include "kivo/testsupport/externaltool.h"
#include "kivo/testsupport/miniupnpdlab.h"
#include "kivo/testsupport/multicastnamespace.h"
#include "kivo/testsupport/networknamespaces.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace Kivo::Test;

namespace
{

struct ProgramRun
{
    int status;
    std::string output;
};

// Runs the program with arguments (fixed by the test) behind prefix,
// output and errors together; bounded by timeout.
ProgramRun run(const std::string& arguments, const std::string& prefix = "")
{
    const std::string command =
        prefix + "timeout 30 " + shellQuote(ROUTERPROBEDEMO_PROGRAM) + " " + arguments + " 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return {-1, "cannot run " + command};
    std::string output;
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0)
        output.append(buffer, n);
    const int status = ::pclose(pipe);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

TEST(RouterProbeDemo, HelpAndOptionErrorsNeedNoNetwork)
{
    struct Case
    {
        std::string arguments;
        int status;
        std::string shown;
    };
    const std::vector<Case> cases = {
        {"", 0, "A simple client for UPnP Internet Gateway Devices."},
        {"addr --help", 0, "[addr|map|unmap|list] [OPTIONS]"},
        // Port numbers outside 1..65535 are refused, never truncated.
        {"map -x70000", 78, "70000"},
        {"map -x0", 78, "port number out of range"},
        {"map -i65536", 78, "port number out of range"},
        {"unmap -x-1", 78, "port number out of range"},
        {"map -xeighty", 78, "Not a valid integer"},
        {"map --nosuchoption", 78, ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.arguments);
        const ProgramRun result = run(c.arguments);
        EXPECT_EQ(c.status, result.status) << result.output;
        EXPECT_NE(std::string::npos, result.output.find(c.shown)) << result.output;
    }
}

// The client's side of the lab: a named namespace holding lan1 alone, so
// the client picks it as its interface.
class ClientNamespace
{
public:
    ClientNamespace() : name("rpd" + std::to_string(::getpid()))
    {
        runCommand("ip netns add " + name + " && ip link set lan1 netns " + name + " && " + exec() +
                   "sh -c 'ip link set lo up && ip addr add 198.18.0.2/24 dev lan1 && "
                   "ip link set lan1 up multicast on && ip route add 239.0.0.0/8 dev lan1'");
    }
    ~ClientNamespace()
    {
        try
        {
            runCommand("ip netns del " + name);
        }
        catch (const std::exception&)
        {
        }
    }
    ClientNamespace(const ClientNamespace&) = delete;
    ClientNamespace& operator=(const ClientNamespace&) = delete;

    std::string exec() const { return "ip netns exec " + name + " "; }

    const std::string name;
};

TEST(RouterProbeDemo, FindsTheGatewayAndManagesItsPortMappings)
{
    std::string skipReason = Miniupnpd::whyMiniupnpdCannotRun();
    if (skipReason.empty() && !haveCommand("ip"))
        skipReason = "the ip tool is not installed";
    if (!skipReason.empty())
        GTEST_SKIP() << skipReason;
    std::vector<ProgramRun> runs;
    ProgramRun alone{0, ""};
    ProgramRun terminated{0, ""};
    std::string gatewayLog;
    std::thread lab(
        [&]
        {
            skipReason = enterMulticastNamespace();
            if (!skipReason.empty())
                return;
            TemporaryDirectory directory("routerprobedemo-miniupnpd");
            Miniupnpd::buildLinks(directory);
            runCommand("ip route add 239.0.0.0/8 dev lan0 && ip link set lan0 multicast on");
            ClientNamespace client;
            {
                Miniupnpd::Gateway gateway(directory);
                ASSERT_TRUE(gateway.started());
                ASSERT_TRUE(waitUntil(&Miniupnpd::Gateway::listening)) << directory.readFile("miniupnpd.log");
                for (const char* arguments :
                     {"addr", "map -x18080 -pTCP -i8080 -c198.18.0.2 -d'probe test' -l3600", "list",
                      "unmap -x18080 -pTCP", "list"})
                    runs.push_back(run(arguments, client.exec()));
                // Asked to end while it waits for events, the client ends its
                // subscription first and exits cleanly.
                terminated = run("addr -w30", client.exec() + "timeout --preserve-status -s TERM 8 ");
                gatewayLog = directory.readFile("miniupnpd.log");
            }
            // Nobody answers now.
            alone = run("addr", client.exec());
        });
    lab.join();
    if (!skipReason.empty())
        GTEST_SKIP() << skipReason;
    ASSERT_EQ(5u, runs.size());
    const std::vector<std::string> expected = {"External IP Address: 1.2.3.4", "Port mapping added.",
                                               "External Port:   18080", "Port mapping removed.",
                                               "No port mappings found."};
    for (std::size_t i = 0; i < runs.size(); ++i)
    {
        EXPECT_EQ(0, runs[i].status) << runs[i].output;
        EXPECT_NE(std::string::npos, runs[i].output.find(expected[i])) << runs[i].output;
    }
    EXPECT_NE(std::string::npos, runs[2].output.find("Internal Client: 198.18.0.2")) << runs[2].output;
    EXPECT_NE(std::string::npos, runs[2].output.find("description:     probe test")) << runs[2].output;
    EXPECT_EQ(0, terminated.status) << terminated.output;
    EXPECT_NE(std::string::npos, terminated.output.find("External IP Address: 1.2.3.4")) << terminated.output;
    EXPECT_NE(std::string::npos, gatewayLog.find("UNSUBSCRIBE")) << gatewayLog;
    EXPECT_EQ(69, alone.status) << alone.output;
    EXPECT_NE(std::string::npos, alone.output.find("No IGD found. Exiting.")) << alone.output;
}

// Advertises a WANConnectionDevice at location from socket, as a gateway
// does; each index is a device of its own.
void advertise(Kivo::Net::MulticastSocket& socket, const std::string& location, int index)
{
    const std::string type = "urn:schemas-upnp-org:device:WANConnectionDevice:1";
    char uuid[40];
    std::snprintf(uuid, sizeof(uuid), "0b7a3c9e-1d2f-4e5a-8b6c-%012d", index);
    const std::string notify =
        "NOTIFY * HTTP/1.1\r\nHOST: 239.255.255.250:1900\r\nCACHE-CONTROL: max-age=60\r\n"
        "LOCATION: " +
        location + "\r\nNT: " + type + "\r\nNTS: ssdp:alive\r\nUSN: uuid:" + uuid + "::" + type + "\r\n\r\n";
    socket.sendTo(notify.data(), static_cast<int>(notify.size()),
                  Kivo::Net::SocketAddress("239.255.255.250", 1900));
}

TEST(RouterProbeDemo, HostileAdvertisementsAreLoggedAndFindNoGateway)
{
    struct Case
    {
        std::string name;
        // The description server listens on the client's own loopback (a
        // spoofed location) instead of the advertising host.
        bool onLoopback;
        std::string path;
        // Advertisements sent every 100 ms for 3 s, each naming the path
        // with a query of its own; the server's /held answer is let go then.
        int perBurst;
        std::string logged;
        // The most requests that may reach the server; -1 for any.
        int maxRequests;
    };
    const std::vector<Case> cases{
        {"spoofed location", true, "/light.xml", 1, "does not name the advertising host 198.18.0.1", 0},
        {"endless description", false, "/endless", 1, "Description larger than 1 MB", -1},
        // While the first fetch is held, the flood's advertisements take
        // the host's few places behind it and the rest are dropped; those
        // still on their way as the fetch is let go may take the places
        // once more, of the 300 sent.
        {"flood naming a slow server", false, "/held", 10, "Description not served: 404",
         2 * int(Kivo::Samples::DescriptionFetchQueue::MAX_PENDING_PER_HOST)},
    };
    Kivo::Test::VethNamespaces hosts;
    if (!hosts.reason().empty())
        GTEST_SKIP() << hosts.reason();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ProgramRun result{-1, ""};
        int requests = 0;
        const std::string reason = Kivo::Test::onThreadIn(
            [&] { return Kivo::Test::enterNamespace(hosts.first().name); },
            [&]
            {
                const std::string serverHost = c.onLoopback ? "127.0.0.1" : hosts.first().address;
                Kivo::Samples::Test::DescriptionServer server(serverHost);
                // The client picks the veth interface, the only one but
                // loopback, and hears the advertisements looped back on it.
                std::thread program([&] { result = run("addr"); });
                Kivo::Net::MulticastSocket socket(Kivo::Net::SocketAddress(hosts.first().address, 0));
                socket.setInterface(Kivo::Net::NetworkInterface::forName(hosts.first().interfaceName));
                socket.setLoopback(true);
                for (int burst = 0; burst < 30; ++burst)
                {
                    for (int i = 0; i < c.perBurst; ++i)
                    {
                        const int index = burst * c.perBurst + i;
                        advertise(socket, server.url(serverHost, c.path + "?" + std::to_string(index)),
                                  index);
                    }
                    std::this_thread::sleep_for(std::chrono::milliseconds(100));
                }
                server.release();
                program.join();
                requests = server.requests();
            });
        if (!reason.empty())
            GTEST_SKIP() << reason;
        EXPECT_EQ(69, result.status) << result.output;
        EXPECT_NE(std::string::npos, result.output.find(c.logged)) << result.output;
        EXPECT_NE(std::string::npos, result.output.find("No IGD found. Exiting.")) << result.output;
        if (c.maxRequests >= 0)
        {
            EXPECT_LE(requests, c.maxRequests);
        }
    }
}

} // namespace
