// The gateway client as a program: its options, and its commands against a
// real gateway (miniupnpd) that it finds by SSDP on a link between two
// network namespaces the test made.

#include "kivo/testsupport/externaltool.h"
#include "kivo/testsupport/miniupnpdlab.h"
#include "kivo/testsupport/multicastnamespace.h"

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

} // namespace
