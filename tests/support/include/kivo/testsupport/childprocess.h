#ifndef KIVO_TESTSUPPORT_CHILDPROCESS_H
#define KIVO_TESTSUPPORT_CHILDPROCESS_H

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <sys/types.h>

namespace Kivo
{
namespace Test
{

// A program a test runs as a child process, from an argument vector (the
// first is the program, found on the search path when it names no
// directory), with the termination signals and SIGPIPE at their defaults
// and none blocked. Its standard output goes to a file, its standard error
// to another file or to the same one; or both are read as they come, line
// by line, so a test can wait for what the program prints. A child still
// running when the object goes is stopped and reaped.
class ChildProcess
{
public:
    struct Options
    {
        // Standard input, when not empty; else the caller's.
        std::string inputFile;
        // Standard output; standard error too when errorFile is empty.
        std::string outputFile = "/dev/null";
        std::string errorFile;
        // Append to the files rather than replace them.
        bool append = false;
        // "NAME=value" entries that replace or add to the caller's.
        std::vector<std::string> environment;
        // Standard output and error are read by waitForLine and output()
        // instead of going to the files.
        bool captureOutput = false;
        // The child leads a process group of its own, so stopping it
        // reaches the programs it starts.
        bool ownProcessGroup = false;
        // When stopped, the child gets SIGTERM and this long to end before
        // SIGKILL; none means SIGKILL at once.
        std::chrono::milliseconds stopGrace{0};
    };

    // pid() is 0 when the program could not be started.
    ChildProcess(const std::vector<std::string>& args, const Options& options);
    ~ChildProcess();

    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return _pid; }
    // Whether the child ended within the time.
    bool waitForEnd(std::chrono::milliseconds timeout = std::chrono::seconds(30));
    // Whether the child still runs.
    bool running();
    // Ends the child (see Options::stopGrace) and reaps it.
    void stop();
    // The exit code, or -1 when the child did not exit normally.
    int exitCode() const;
    // The signal that ended the child, or 0.
    int endingSignal() const;

    // With captured output: the first line that contains text, waiting up to
    // timeout for it; "" when none came.
    std::string waitForLine(const std::string& text, std::chrono::milliseconds timeout);
    // With captured output: everything printed so far.
    std::string output();

private:
    bool reap(bool block);
    void awaitOutputEnd();
    void readOutput();

    pid_t _pid = 0;
    bool _ended = false;
    int _status = 0;
    bool _group = false;
    std::chrono::milliseconds _stopGrace{0};
    int _outputFd = -1;
    std::thread _reader;
    std::mutex _mutex;
    std::condition_variable _changed;
    std::vector<std::string> _lines;
    std::string _partial;
    bool _outputEnded = false;
};

} // namespace Test
} // namespace Kivo

#endif
