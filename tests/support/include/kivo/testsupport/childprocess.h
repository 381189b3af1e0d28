#ifndef KIVO_TESTSUPPORT_CHILDPROCESS_H
#define KIVO_TESTSUPPORT_CHILDPROCESS_H

#include <sys/types.h>

#include <chrono>
#include <map>
#include <string>
#include <vector>

namespace Kivo
{
namespace Test
{

// A program run by a test, with its standard output and standard error
// captured. The destructor ends a child that is still running (by its
// process id: SIGTERM, then SIGKILL) and reaps it, so no test leaves one
// behind.
class ChildProcess
{
public:
    // Starts argv[0] (a path) with argv; env adds to or replaces variables
    // of the test's own environment. Throws std::runtime_error when the
    // program cannot be started.
    explicit ChildProcess(const std::vector<std::string>& argv,
                          const std::map<std::string, std::string>& env = {});
    ~ChildProcess();

    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // The next line of standard output without its line end; false when none
    // came within the time or the output ended.
    bool readLine(std::string& line, std::chrono::milliseconds timeout);

    // Waits for the exit, collecting the output; the exit code, 128 plus the
    // signal number for a child ended by a signal, or -1 when the time ran
    // out (the child is then ended).
    int wait(std::chrono::milliseconds timeout);

    // What the child wrote, minus the lines taken by readLine.
    const std::string& out() const { return _out; }
    const std::string& err() const { return _err; }
    pid_t pid() const { return _pid; }

private:
    // Reads what is available within the time; false when both streams ended.
    bool pump(std::chrono::milliseconds timeout);
    void stop();

    pid_t _pid = -1;
    int _outFd = -1;
    int _errFd = -1;
    bool _exited = false;
    int _status = 0;
    std::string _out;
    std::string _err;
};

// What a program run to its end left behind.
struct ProgramResult
{
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Runs a program to its end (at most timeout) and returns what it wrote.
ProgramResult runProgram(const std::vector<std::string>& argv,
                         const std::map<std::string, std::string>& env = {},
                         std::chrono::milliseconds timeout = std::chrono::seconds(30));

} // namespace Test
} // namespace Kivo

#endif
