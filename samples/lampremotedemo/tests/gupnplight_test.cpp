// The controller against a real DimmableLight of another UPnP stack, whose
// control and event URLs have a shape of their own (/SwitchPower/Control,
// ...): it finds the light, switches it on, dims it up and off again.

#include "kivo/testsupport/externaltool.h"
#include "kivo/testsupport/networknamespaces.h"
#include "kivo/testsupport/peerprocess.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

TEST(LampRemoteDemo, DrivesADimmableLightOfAnotherStack)
{
    if (!Kivo::Test::haveCommand("/usr/bin/python3") ||
        ::system("/usr/bin/python3 -c 'import gi; gi.require_version(\"GUPnP\", \"1.6\")' 2>/dev/null") != 0)
        GTEST_SKIP() << "GUPnP 1.6 for Python (gir1.2-gupnp-1.6, python3-gi) is not installed";
    Kivo::Test::VethNamespaces hosts;
    if (!hosts.reason().empty())
        GTEST_SKIP() << hosts.reason();
    Kivo::Test::PeerProcess light(
        Kivo::Test::inNamespace(hosts.first().name,
                                {"/usr/bin/python3", GUPNP_LIGHT, "--iface", hosts.first().interfaceName,
                                 "--duration", "40", "--udn", "uuid:light-lampremote"}),
        50);
    ASSERT_NE("", light.waitForLine("READY", 15000)) << light.output();
    // The keys come once the controller has had time to find the light.
    Kivo::Test::PeerProcess controller(
        Kivo::Test::inNamespace(
            hosts.second().name,
            {"sh", "-c",
             std::string("(sleep 4; echo 1; sleep 1; echo +; sleep 1; echo 0; sleep 1; echo Q) | "
                         "exec ") +
                 LAMPREMOTEDEMO}),
        40);
    EXPECT_EQ(0, controller.wait(30000)) << controller.output();
    const std::string output = controller.output();
    for (const char* line : {"Subscribing for events...", "Status changed to ON.", "Load level changed to"})
        EXPECT_NE(std::string::npos, output.find(line)) << line << "\n" << output;
    light.stop();
    const std::string actions = light.output();
    for (const char* action :
         {"ACTION SetTarget newTargetValue=True", "ACTION StepUp", "ACTION SetTarget newTargetValue=False"})
        EXPECT_NE(std::string::npos, actions.find(action)) << action << "\n" << actions;
}

} // namespace
