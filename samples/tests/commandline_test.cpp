// Every program's command line as a newcomer tries it: each answers its
// help in the style it documents, a server's help says what its service
// options do on this platform and what ends it, and an option it does not
// know is refused with a message and exit code 78 in either style, never taken for a plain argument (a
// program in the Unix style keeps "/..." as a path). Everything runs in a
// network namespace of the test's own, so a program that started after all
// would reach no network.

#include "kivo/samplestest/programrun.h"
#include "kivo/testsupport/networknamespaces.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

struct Case
{
    const char* program;
    std::vector<std::string> args;
    int exitCode;
    // Texts the output holds, in any order.
    std::vector<std::string> says;
};

const std::string SERVICE_HELP = "no system (init or systemd) service is made";
// What ends a server program, a hang-up too.
const std::string SERVER_ENDS =
    "Ctrl-C (SIGINT), SIGQUIT, SIGTERM and SIGHUP (its terminal closing) end the program";

TEST(ProgramCommandLines, HelpAndUnknownOptionsInEitherStyle)
{
    const std::vector<Case> cases = {
        // Windows style: "/name" and "--name".
        {LAMPDEMO_PROGRAM, {"/help"}, 0, {"usage: lampdemo", SERVICE_HELP}},
        {LAMPDEMO_PROGRAM, {"--help"}, 0, {"usage: lampdemo", SERVICE_HELP, SERVER_ENDS}},
        {LAMPDEMO_PROGRAM, {"--name"}, 78, {"Unknown option specified: name"}},
        {LAMPDEMO_PROGRAM, {"/name"}, 78, {"Unknown option specified: name"}},
        {CONTENTHOSTDEMO_PROGRAM, {"--help"}, 0, {"usage: contenthostdemo", SERVICE_HELP}},
        {CONTENTHOSTDEMO_PROGRAM, {"--name"}, 78, {"Unknown option specified: name"}},
        {CONTENTHOSTDEMO_PROGRAM, {"/name"}, 78, {"Unknown option specified: name"}},
        {CLOCKSERVICEDEMO_PROGRAM, {"--help"}, 0, {"usage: clockservicedemo", SERVICE_HELP}},
        {CLOCKSERVICEDEMO_PROGRAM, {"--name"}, 78, {"Unknown option specified: name"}},
        {DISCOVERYWATCH_PROGRAM, {"--help"}, 0, {"usage: discoverywatch", SERVICE_HELP}},
        {DISCOVERYWATCH_PROGRAM, {"--name"}, 78, {"Unknown option specified: name"}},
        {LAMPREMOTEDEMO_PROGRAM, {"/help"}, 0, {"usage: lampremotedemo", "Q (quit)"}},
        {LAMPREMOTEDEMO_PROGRAM, {"--name"}, 78, {"Unknown option specified: name"}},
        {LAMPREMOTEDEMO_PROGRAM, {"/name"}, 78, {"Unknown option specified: name"}},
        // Unix style: "--name" and "-n"; "/..." is a path.
        {ROUTERPROBEDEMO_PROGRAM, {"--help"}, 0, {"usage: routerprobedemo"}},
        {ROUTERPROBEDEMO_PROGRAM, {"--name"}, 78, {"Unknown option specified: name"}},
        {SCHEMACOMPILER_PROGRAM, {"--help"}, 0, {"usage: schemacompiler"}},
        {SCHEMACOMPILER_PROGRAM, {"--name"}, 78, {"Unknown option specified: name"}},
        {SCHEMACOMPILER_PROGRAM, {"/no/such/schema.xsd"}, 70, {"File not found: /no/such/schema.xsd"}},
        {DEVICECOMPILER_PROGRAM, {"--help"}, 0, {"usage: devicecompiler"}},
        {DEVICECOMPILER_PROGRAM, {"--name"}, 78, {"Unknown option specified: name"}},
        {DEVICECOMPILER_PROGRAM, {"/no/such/service.xml"}, 70, {"File not found: /no/such/service.xml"}},
    };
    const std::string reason = Kivo::Test::inMulticastNamespace(
        [&]
        {
            for (const Case& c : cases)
            {
                std::vector<std::string> argv{c.program};
                argv.insert(argv.end(), c.args.begin(), c.args.end());
                SCOPED_TRACE(argv[0] + " " + argv[1]);
                const Kivo::Test::ProgramResult result =
                    Kivo::Test::runProgram(argv, {}, std::chrono::seconds(20));
                // Help text is wrapped: compared with every run of blanks
                // and line ends as one blank.
                std::string output;
                for (const char ch : result.out + result.err)
                {
                    const bool blank = ch == ' ' || ch == '\n';
                    if (!blank || output.empty() || output.back() != ' ')
                        output += blank ? ' ' : ch;
                }
                EXPECT_EQ(c.exitCode, result.exitCode) << output;
                for (const std::string& text : c.says)
                    EXPECT_NE(std::string::npos, output.find(text)) << text << " in:\n" << output;
            }
        });
    if (!reason.empty())
        GTEST_SKIP() << reason;
}

} // namespace
