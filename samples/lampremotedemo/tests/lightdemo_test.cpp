// The light and its controller as two hosts, as the demo runs them: the
// controller finds the light, switches, dims and ramps it, and logs every
// change the light announces; both end cleanly.

#include "kivo/testsupport/peerprocess.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

TEST(LightDemo, TheControllerDrivesTheLightOnAnotherHost)
{
    Kivo::Test::PeerProcess demo({LIGHTDEMO_SCRIPT, LAMPDEMO, LAMPREMOTEDEMO}, 90);
    const int status = demo.wait(80000);
    const std::string output = demo.output();
    if (status == 77)
        GTEST_SKIP() << output;
    ASSERT_EQ(0, status) << output;
    const char* expected[] = {
        "Found DimmableLight device at http://198.18.0.1:8000/upnp/rootdevice.xml.",
        "Subscribing for events...",
        "The light is OFF.",
        "Status changed to ON.",
        "Load level changed to 90.",
        "Load level changed to 80.",
        "Load level changed to 0.",
        // Keys are exact: a small q is no command.
        "Unknown command: q",
        "Status changed to OFF.",
        "Load level changed to 100.",
    };
    for (const char* line : expected)
        EXPECT_NE(std::string::npos, output.find(line)) << line << "\n" << output;
}

} // namespace
