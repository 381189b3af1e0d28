/*
 * Launches real programs, mostly small shell scripts, and compares their output, exit codes and
 * signal state with what the launcher promises. Output comes back through pipes that are read to
 * the end before the child is waited for. Further tests cover killing by handle and by id, reaping
 * of children whose handles are gone, and the named event that asks a process to terminate.
 * Several tests read /proc, so they need Linux.
 */
#include "kivo/bugcheck.h"
#include "kivo/namedevent.h"
#include "kivo/pipe.h"
#include "kivo/process.h"
#include "kivo/testsupport/temporarydirectory.h"
#include "kivo/testsupport/waituntil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <pthread.h>
#include <sstream>
#include <thread>
#include <unistd.h>

using namespace Kivo;
using Kivo::Test::waitUntil;

namespace {

// Returns when readData gives 0, which requires all write ends of the pipe to be closed, the
// child's as well as the launcher's. The count n is passed on because the buffer has no
// terminating zero.
std::string readAll(Pipe& pipe)
{
    std::string result;
    char buffer[256];
    int n;
    while ((n = pipe.readData(buffer, sizeof(buffer))) > 0)
        result.append(buffer, n);
    return result;
}

// Runs a shell script (given as one argument, never joined into a command
// line) and returns its standard output and error.
std::string runScript(const std::string& script, const Process::Args& extra = {}, int* pExitCode = nullptr)
{
    // With "-c", the shell takes the argument after the script as $0. The "sh" fills that place,
    // so the extra arguments start at $1.
    Process::Args args{"-c", script, "sh"};
    args.insert(args.end(), extra.begin(), extra.end());
    Pipe out;
    ProcessHandle handle = Process::launch("/bin/sh", args, nullptr, &out, &out);
    // Reading comes before waiting. A child that filled the pipe would block on its write and
    // never exit if the order were reversed.
    std::string output = readAll(out);
    int code = handle.wait();
    if (pExitCode)
        *pExitCode = code;
    return output;
}

// The state letter of /proc/<pid>/stat, or 0 when there is no such process.
char processState(Process::PID pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line))
        return 0;
    // The command name stands in parentheses and may itself contain spaces or ")", so the search
    // runs from the end. In "7 (sh) S 1" the last ")" is at index 5 and the state letter at index
    // 7.
    std::size_t end = line.rfind(')');
    return end != std::string::npos && end + 2 < line.size() ? line[end + 2] : 0;
}

} // namespace

TEST(ProcessTest, ExitCodes)
{
    // Covers both ends of the exit code range and two signals: SIGKILL, number 9, is reported as
    // 137 and SIGTERM, number 15, as 143.
    const struct
    {
        const char* script;
        int expected;
    } cases[] = {
        {"exit 0", 0},
        {"exit 3", 3},
        {"exit 255", 255},
        {"kill -KILL $$", 128 + SIGKILL}, // a signal gives 128 + its number
        {"kill -TERM $$", 128 + SIGTERM},
    };
    for (const auto& c : cases)
    {
        ProcessHandle handle = Process::launch("sh", {"-c", c.script});
        EXPECT_EQ(Process::wait(handle), c.expected) << c.script;
        // The system hands out an exit status once, so a repeated wait has to answer from a stored
        // result.
        EXPECT_EQ(handle.wait(), c.expected) << "second wait: " << c.script;
    }
}

TEST(ProcessTest, ArgumentsArriveUnchanged)
{
    // Holds what a shell or a joined command line would alter: blanks, quotes, an empty argument,
    // a variable, a wildcard and a backslash.
    const Process::Args args{"one", "a b", "  ", "\"quoted\"", "it's", "", "$HOME", "*", "back\\slash", "tab\there"};
    std::string expected;
    for (const std::string& arg : args)
        expected += "<" + arg + ">\n";
    // "for a" without a list walks the script's own arguments. The angle brackets make empty and
    // blank arguments visible, an empty one printing as "<>".
    EXPECT_EQ(runScript("for a; do printf '<%s>\\n' \"$a\"; done", args), expected);
}

TEST(ProcessTest, GivenEnvironmentIsExactlyWhatTheChildSees)
{
    Pipe out;
    // Listed out of order on purpose: the child is expected to print the variables sorted by name,
    // and nothing inherited may appear among them.
    const Process::Env env{{"ZED", "last"}, {"ALPHA", "two words"}, {"EMPTY", ""}};
    ProcessHandle handle = Process::launch("/usr/bin/env", {}, nullptr, &out, nullptr, env);
    EXPECT_EQ(readAll(out), "ALPHA=two words\nEMPTY=\nZED=last\n");
    EXPECT_EQ(handle.wait(), 0);
}

TEST(ProcessTest, EmptyEnvironmentInheritsTheCallers)
{
    ASSERT_EQ(setenv("KIVO_PROCESS_TEST", "inherited value", 1), 0);
    // runScript passes no environment to launch, which stands for the caller's own.
    EXPECT_EQ(runScript("printf %s \"$KIVO_PROCESS_TEST\""), "inherited value");
    unsetenv("KIVO_PROCESS_TEST");
}

TEST(ProcessTest, PipesCarryTheStandardStreams)
{
    Pipe in, out, err;
    ProcessHandle handle = Process::launch("sh", {"-c", "cat; echo oops >&2"}, &in, &out, &err);
    in.writeData("to the child\n", 13);
    // cat runs until its input ends, so without this the reads below would never finish.
    in.close(Pipe::CLOSE_WRITE_END);
    // The child's ends are closed in the launcher, so each read ends with
    // the child.
    EXPECT_EQ(readAll(out), "to the child\n");
    EXPECT_EQ(readAll(err), "oops\n");
    EXPECT_EQ(handle.wait(), 0);
}

TEST(ProcessTest, OnePipeTakesOutputAndError)
{
    EXPECT_EQ(runScript("echo out; echo err >&2"), "out\nerr\n");
}

TEST(ProcessTest, OnePipeAsInputAndOutputIsAnAssertionViolation)
{
    Pipe pipe;
    EXPECT_THROW(Process::launch("true", {}, &pipe, &pipe, nullptr), AssertionViolationException);
    EXPECT_THROW(Process::launch("true", {}, &pipe, nullptr, &pipe), AssertionViolationException);
}

TEST(ProcessTest, InitialDirectory)
{
    Kivo::Test::TemporaryDirectory dir;
    char resolved[PATH_MAX];
    // The temporary directory may be reached through symbolic links, while "pwd -P" prints the
    // physical path, so the expected value is resolved too.
    ASSERT_NE(realpath(dir.path().c_str(), resolved), nullptr);
    Pipe out;
    ProcessHandle handle = Process::launch("/bin/pwd", {"-P"}, dir.path(), nullptr, &out, nullptr);
    EXPECT_EQ(readAll(out), std::string(resolved) + "\n");
    EXPECT_EQ(handle.wait(), 0);
}

TEST(ProcessTest, MissingProgramThrowsWithTheCommand)
{
    const std::string command = "/nonexistent/kivo-no-such-program";
    Pipe out;
    try
    {
        Process::launch(command, {"x"}, nullptr, &out, nullptr);
        FAIL() << "no exception";
    }
    catch (const SystemException& exc)
    {
        // The message names the command without its arguments; the "x" does not appear.
        EXPECT_EQ(exc.message(), "Cannot launch process: " + command);
    }
    // The child's end was closed all the same.
    char c;
    // A result of 0 means that no write end is left open. Otherwise this read would block, as
    // there is no child to write anything.
    EXPECT_EQ(out.readData(&c, 1), 0);
}

TEST(ProcessTest, KillByHandle)
{
    ProcessHandle handle = Process::launch("sleep", {"30"});
    Process::kill(handle);
    EXPECT_EQ(handle.wait(), 128 + SIGKILL);
    // The process is gone and reaped; its id is not signalled again.
    EXPECT_NO_THROW(Process::kill(handle));
}

TEST(ProcessTest, KillByIdOfNoProcessThrowsNotFound)
{
    // Linux assigns ids below pid_max, so the number one above it cannot belong to a process.
    std::ifstream maxFile("/proc/sys/kernel/pid_max");
    long pidMax = 0;
    maxFile >> pidMax;
    // If the file could not be read, pidMax is still 0 and the test stops here.
    ASSERT_GT(pidMax, 0);
    // Ids that name no process; 0 and ids out of the positive range would
    // otherwise signal whole process groups.
    const Process::PID missing[] = {static_cast<Process::PID>(pidMax) + 1, 0, 0x80000000u, 0xFFFFFFFFu};
    for (Process::PID pid : missing)
        EXPECT_THROW(Process::kill(pid), NotFoundException) << pid;
}

TEST(ProcessTest, KillById)
{
    ProcessHandle handle = Process::launch("sleep", {"30"});
    Process::kill(handle.id());
    // The child is not reaped before this wait, so its id could not have passed to another process
    // when it was signalled.
    EXPECT_EQ(handle.wait(), 128 + SIGKILL);
}

TEST(ProcessTest, DroppedHandlesLeaveNoZombie)
{
    // One child has ended when its handle goes, the other is still running.
    Process::PID finished = Process::launch("true", {}).id();
    Process::PID running = Process::launch("sleep", {"0.2"}).id();
    // A zombie still has a /proc entry with state Z. A result of 0 therefore shows that the child
    // was reaped, not merely that it ended.
    EXPECT_TRUE(waitUntil([&] { return processState(finished) == 0; })) << processState(finished);
    EXPECT_TRUE(waitUntil([&] { return processState(running) == 0; })) << processState(running);
}

TEST(ProcessTest, ChildStartsWithDefaultSignals)
{
    // The child must not inherit a blocked termination signal or an ignored
    // SIGPIPE from the launcher.
    sigset_t block, saved;
    sigemptyset(&block);
    sigaddset(&block, SIGTERM);
    // The mask applies to this thread, while the SIGPIPE setting below applies to the whole
    // process. Both are saved so they can be restored.
    ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &block, &saved), 0);
    struct sigaction ignore = {}, previous;
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, &previous);

    Pipe out;
    ProcessHandle handle = Process::launch("cat", {"/proc/self/status"}, nullptr, &out, nullptr);
    std::string status = readAll(out);
    handle.wait();
    // Restored before anything is checked, so a failing expectation cannot leave later tests with
    // changed signals.
    sigaction(SIGPIPE, &previous, nullptr);
    pthread_sigmask(SIG_SETMASK, &saved, nullptr);

    std::istringstream lines(status);
    std::string line;
    // All bits start set, so a status text without these lines fails the checks instead of passing
    // them.
    unsigned long long blocked = ~0ull, ignored = ~0ull;
    while (std::getline(lines, line))
    {
        if (line.compare(0, 7, "SigBlk:") == 0)
            blocked = std::stoull(line.substr(7), nullptr, 16);
        if (line.compare(0, 7, "SigIgn:") == 0)
            ignored = std::stoull(line.substr(7), nullptr, 16);
    }
    EXPECT_EQ(blocked, 0u);
    // Signal n is bit n - 1 in these hexadecimal masks, so SIGPIPE, number 13, is 0x1000. Other
    // ignored signals may be inherited and are not tested.
    EXPECT_EQ(ignored & (1ull << (SIGPIPE - 1)), 0u);
}

TEST(ProcessTest, TerminationEventName)
{
    // The id is written as eight uppercase hexadecimal digits with leading zeros, so 255 gives
    // "000000FF".
    const struct
    {
        Process::PID pid;
        const char* name;
    } cases[] = {{0x1A2B, "KIVOTRM00001A2B"}, {0, "KIVOTRM00000000"}, {255, "KIVOTRM000000FF"},
                 {0xFFFFFFFFu, "KIVOTRMFFFFFFFF"}};
    for (const auto& c : cases)
        EXPECT_EQ(Process::terminationEventName(c.pid), c.name);
}

TEST(ProcessTest, RequestTerminationSetsTheProcessesEvent)
{
    // The event is opened under this process's own termination name before the request is sent,
    // and the waiter thread sets released only after its wait returns.
    NamedEvent terminate(Process::terminationEventName(Process::id()));
    std::atomic<bool> released(false);
    std::thread waiter([&] {
        terminate.wait();
        released = true;
    });
    Process::requestTermination(Process::id());
    EXPECT_TRUE(waitUntil([&] { return released.load(); }));
    waiter.join();
}

TEST(ProcessTest, IdAndTimes)
{
    EXPECT_EQ(Process::id(), static_cast<Process::PID>(getpid()));
    // Starting from -1 makes a value that times() did not fill in fail the check.
    long user = -1, kernel = -1;
    Process::times(user, kernel);
    EXPECT_GE(user, 0);
    EXPECT_GE(kernel, 0);
}
