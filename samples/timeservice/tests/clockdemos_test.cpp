// The time server and the time client as the separate programs they are,
// run side by side in a network namespace of the test's own: the server's
// fixed port 7777 is then free and nothing outside the test sees it.

#include "kivo/testsupport/childprocess.h"
#include "kivo/testsupport/multicastnamespace.h"
#include "kivo/testsupport/temporarydirectory.h"
#include "kivo/testsupport/waituntil.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <regex>
#include <string>
#include <vector>

#include <signal.h>

namespace
{

using namespace std::chrono_literals;

const std::string SERVER(CLOCKSERVICEDEMO);
const std::string CLIENT(CLOCKCALLERDEMO);
// Compared with the server's whole output, final newline included, so one extra character on
// standard output fails the test.
const std::string URI_LINE("Service URI is: drovik.tcp://0.0.0.0:7777/tcp/TimeService/TheClock\n");

// A program running with its standard output and error in files of its
// own.
class Program : public Kivo::Test::ChildProcess
{
public:
    // The directory is kept by reference and has to outlive the program; the fixture's dir does,
    // since it is destroyed after the test body.
    Program(const Kivo::Test::TemporaryDirectory& dir, const std::string& name, const std::string& path,
            const std::vector<std::string>& options = {})
        : ChildProcess(arguments(path, options), settings(dir, name)), _dir(dir), _name(name)
    {
    }

    // As Ctrl-C does.
    void interrupt() { ::kill(pid(), SIGINT); }

    std::string output() const { return _dir.readFile(_name + ".out"); }
    std::string errors() const { return _dir.readFile(_name + ".err"); }

private:
    // Static, like settings(), because both run to build the base class, before _dir and _name are
    // initialized. The program's path becomes the first argument, ahead of the options.
    static std::vector<std::string> arguments(const std::string& path,
                                              const std::vector<std::string>& options)
    {
        std::vector<std::string> args{path};
        args.insert(args.end(), options.begin(), options.end());
        return args;
    }

    static Options settings(const Kivo::Test::TemporaryDirectory& dir, const std::string& name)
    {
        Options options;
        options.outputFile = dir.file(name + ".out");
        options.errorFile = dir.file(name + ".err");
        return options;
    }

    const Kivo::Test::TemporaryDirectory& _dir;
    std::string _name;
};

class ClockDemos : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // An empty reason means the namespace was entered. Otherwise the skip in SetUp also keeps
        // the test body from running, so no program starts outside a namespace of its own.
        std::string reason = Kivo::Test::enterMulticastNamespace();
        if (!reason.empty())
            GTEST_SKIP() << "no network namespace of the test's own: " << reason;
    }

    Kivo::Test::TemporaryDirectory dir{"clockdemos"};
};

} // namespace

TEST_F(ClockDemos, ClientPrintsServerTimeAndItsWakeUpCall)
{
    Program server(dir, "server", SERVER);
    ASSERT_GT(server.pid(), 0);
    // The second server may start only once the first one has announced its URI; started earlier,
    // it could win the port itself and the checks below would fail.
    ASSERT_TRUE(Kivo::Test::waitUntil([&] { return server.output() == URI_LINE; }, 10s)) << server.errors();

    // A second server cannot have the port; it says so and prints no URI.
    Program second(dir, "second", SERVER);
    ASSERT_TRUE(second.waitForEnd(10s));
    EXPECT_EQ(70, second.exitCode());
    EXPECT_EQ("", second.output());
    EXPECT_NE(std::string::npos, second.errors().find("0.0.0.0:7777")) << second.errors();

    // Arguments change nothing for the client.
    Program client(dir, "client", CLIENT, {"/help", "--port=1"});
    ASSERT_TRUE(client.waitForEnd(30s));
    EXPECT_EQ(0, client.exitCode()) << client.errors();
    // The whole output has to match: one line with the time in the form 2100-01-02 03:04:05, then
    // one line with the wake-up message. Anything before, between or after them fails.
    EXPECT_TRUE(std::regex_match(client.output(),
                                 std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\nWakeUp: Good morning!\n)")))
        << client.output();
    EXPECT_EQ("", client.errors());

    // An interrupt is a regular way to stop the server: it ends with exit code 0 and adds nothing
    // to its standard output after the URI line.
    server.interrupt();
    ASSERT_TRUE(server.waitForEnd(10s));
    EXPECT_EQ(0, server.exitCode());
    EXPECT_EQ(URI_LINE, server.output());
}

TEST_F(ClockDemos, ProgramsThatEndAtOnce)
{
    struct Case
    {
        const char* what;
        std::string program;
        std::vector<std::string> options;
        int exitCode;
        std::string output;
        std::string errors;
    };
    // The output and errors fields are regular expressions for the complete text, so an empty one
    // demands that the program printed nothing there. [\s\S]* spans several lines, which .* does
    // not.
    const Case cases[] = {
        {"client without a server", CLIENT, {}, 1, "", R"(.*127\.0\.0\.1:7777.*\n)"},
        {"server help",
         SERVER,
         {"/help"},
         0,
         R"(usage: clockservicedemo OPTIONS\nA TCP service providing the current time\.\n[\s\S]*/help +Display help information on command line arguments\.\n\n.*SIGHUP \(its terminal closing\) end[\s\S]*)",
         ""},
        {"server with an unknown option", SERVER, {"/nosuchoption"}, 78, "", R"([\s\S]*nosuchoption[\s\S]*)"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The cases share the file names "program.out" and "program.err", so each case has to
        // check its texts before the next program starts.
        Program program(dir, "program", c.program, c.options);
        ASSERT_TRUE(program.waitForEnd(10s));
        EXPECT_EQ(c.exitCode, program.exitCode());
        EXPECT_TRUE(std::regex_match(program.output(), std::regex(c.output))) << program.output();
        EXPECT_TRUE(std::regex_match(program.errors(), std::regex(c.errors))) << program.errors();
    }
}
