// The controller's command line: /help (or --help), as its README shows,
// lists its option and keys and ends it; any other option is refused with
// the configuration error's exit code. Neither starts the controller.

#include "kivo/testsupport/peerprocess.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(LampRemoteDemo, HelpIsShownAndOtherOptionsAreRefused)
{
    struct Case
    {
        std::string option;
        int exitCode;
        std::string says;
    };
    const std::vector<Case> cases = {
        {"/help", 0, "usage: lampremotedemo OPTIONS"},
        {"--help", 0, "Q (quit)"},
        {"/nosuchoption", 78, "Unknown option specified: nosuchoption"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.option);
        Kivo::Test::PeerProcess controller({LAMPREMOTEDEMO, c.option}, 20);
        EXPECT_EQ(c.exitCode, controller.wait(15000)) << controller.output();
        EXPECT_NE(std::string::npos, controller.output().find(c.says)) << controller.output();
        EXPECT_EQ(std::string::npos, controller.output().find("Using multicast network interface"))
            << controller.output();
    }
}
