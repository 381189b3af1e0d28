#ifndef KIVO_TESTSUPPORT_CHILDPROCESS_H
#define KIVO_TESTSUPPORT_CHILDPROCESS_H

#include <chrono>
#include <string>
#include <vector>

#include <sys/types.h>

namespace Kivo
{
namespace Test
{

// A program a test runs as a child process, from an argument vector (the
// first is the program's path), with the termination signals and SIGPIPE
// at their defaults and none blocked. Its standard output goes to a file,
// its standard error to another file or to the same one. A child still
// running when the object goes is killed and reaped.
class ChildProcess
{
public:
    struct Options
    {
        // Standard output; standard error too when errorFile is empty.
        std::string outputFile = "/dev/null";
        std::string errorFile;
        // Append to the files rather than replace them.
        bool append = false;
        // "NAME=value" entries that replace or add to the caller's.
        std::vector<std::string> environment;
    };

    // pid() is 0 when the program could not be started.
    ChildProcess(const std::vector<std::string>& args, const Options& options);
    ~ChildProcess();

    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return _pid; }
    // Whether the child ended within the time.
    bool waitForEnd(std::chrono::milliseconds timeout = std::chrono::seconds(30));
    // The exit code, or -1 when the child did not exit normally.
    int exitCode() const;
    // The signal that ended the child, or 0.
    int endingSignal() const;

private:
    pid_t _pid = 0;
    bool _ended = false;
    int _status = 0;
};

} // namespace Test
} // namespace Kivo

#endif
