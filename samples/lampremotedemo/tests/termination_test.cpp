// The controller asked to end by a signal while it waits for a command:
// it ends its subscriptions at the light first, as it does on Q, and exits
// cleanly, so the light does not keep sending events to nobody until the
// subscriptions expire.

#include "kivo/testsupport/externaltool.h"
#include "kivo/testsupport/networknamespaces.h"
#include "kivo/testsupport/peerprocess.h"
#include "kivo/testsupport/temporarydirectory.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

const std::string ADDRESS = "198.18.2.1";

// A link in the namespace, with multicast routed over it: the programs use
// the first interface that is no loopback.
void addLink()
{
    Kivo::Test::runCommand("ip link add kt0 type veth peer name kt1 && ip addr add " + ADDRESS +
                           "/24 dev kt0 && ip link set kt1 up && ip link set kt0 up multicast on && "
                           "ip route replace 224.0.0.0/4 dev kt0 src " +
                           ADDRESS);
}

// How often text occurs in output.
int occurrences(const std::string& output, const std::string& text)
{
    int count = 0;
    for (auto at = output.find(text); at != std::string::npos; at = output.find(text, at + 1))
        ++count;
    return count;
}

TEST(LampRemoteDemo, ATerminationRequestEndsTheSubscriptionsBeforeTheProgram)
{
    if (!Kivo::Test::haveCommand("ip"))
        GTEST_SKIP() << "ip is not installed";
    for (const int signal : {SIGTERM, SIGINT})
    {
        SCOPED_TRACE(signal == SIGTERM ? "SIGTERM" : "SIGINT");
        Kivo::Test::TemporaryDirectory directory("kivo-lampremote-end");
        const std::string light = directory.file("lampdemo");
        std::filesystem::copy_file(LAMPDEMO, light);
        directory.writeFile("lampdemo.properties", "http.port = 8000\n"
                                                   "upnp.device.uuid = 0d5c2a41-7e3b-4f6a-8c9d-1e2f3a4b5c6d\n"
                                                   "upnp.device.friendlyName = Test light\n"
                                                   "upnp.device.manufacturer = Kivo\n"
                                                   "upnp.device.manufacturerURL = http://example.org/\n"
                                                   "upnp.device.modelDescription = A light for tests\n"
                                                   "upnp.device.modelName = lampdemo\n");
        // The controller's input stays open, so that it waits for a key
        // when the signal comes.
        const std::string input = directory.file("input");
        ASSERT_EQ(0, ::mkfifo(input.c_str(), 0600));
        const int keepOpen = ::open(input.c_str(), O_RDWR | O_CLOEXEC);
        ASSERT_GE(keepOpen, 0);

        const std::string reason = Kivo::Test::inMulticastNamespace(
            [&]
            {
                addLink();
                Kivo::Test::PeerProcess lamp({light}, 60);
                Kivo::Test::PeerProcess controller({LAMPREMOTEDEMO}, 60, input);
                ASSERT_NE("", controller.waitForLine("The light is", 30000)) << controller.output();
                ASSERT_EQ(0, ::kill(-controller.pid(), signal));
                EXPECT_EQ(0, controller.wait(15000)) << controller.output();
                // The light logs each request it takes: both subscriptions
                // were ended by their subscriber.
                lamp.waitForLine("UNSUBSCRIBE", 5000);
                EXPECT_EQ(2, occurrences(lamp.output(), "UNSUBSCRIBE")) << lamp.output();
                EXPECT_EQ(0, lamp.stop()) << lamp.output();
            });
        ::close(keepOpen);
        if (!reason.empty())
            GTEST_SKIP() << reason;
    }
}

TEST(LampRemoteDemo, ATerminationRequestEndsTheSearchForALight)
{
    if (!Kivo::Test::haveCommand("ip"))
        GTEST_SKIP() << "ip is not installed";
    for (const int signal : {SIGTERM, SIGINT})
    {
        SCOPED_TRACE(signal == SIGTERM ? "SIGTERM" : "SIGINT");
        const std::string reason = Kivo::Test::inMulticastNamespace(
            [&]
            {
                // No light on the link: the controller would search for 20 s.
                addLink();
                Kivo::Test::PeerProcess controller({LAMPREMOTEDEMO}, 60);
                ASSERT_NE("", controller.waitForLine("Waiting for services...", 10000))
                    << controller.output();
                const auto sent = std::chrono::steady_clock::now();
                ASSERT_EQ(0, ::kill(-controller.pid(), signal));
                EXPECT_EQ(0, controller.wait(15000)) << controller.output();
                EXPECT_LT(std::chrono::steady_clock::now() - sent, std::chrono::seconds(3))
                    << controller.output();
            });
        if (!reason.empty())
            GTEST_SKIP() << reason;
    }
}

} // namespace
