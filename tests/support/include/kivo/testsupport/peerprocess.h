#ifndef KIVO_TESTSUPPORT_PEERPROCESS_H
#define KIVO_TESTSUPPORT_PEERPROCESS_H

#include "kivo/testsupport/childprocess.h"

#include <string>
#include <vector>

namespace Kivo
{
namespace Test
{

// A third-party program a test talks to: a ChildProcess started with a
// fixed argument list written by the test (no shell) under `timeout`, so it
// ends even when the test does not. Its output is read line by line, it
// leads its own process group, and stopping it sends SIGTERM, then SIGKILL
// two seconds later. The process inherits the calling thread's network
// namespace.
class PeerProcess : public ChildProcess
{
public:
    // Standard input is inputFile when one is given, else the caller's.
    PeerProcess(const std::vector<std::string>& args, int maxSeconds, const std::string& inputFile = "")
        : ChildProcess(withTimeout(args, maxSeconds), peerOptions(inputFile))
    {
    }

    // The first line that contains text, waiting up to milliseconds for it;
    // "" when none came.
    std::string waitForLine(const std::string& text, long milliseconds)
    {
        return ChildProcess::waitForLine(text, std::chrono::milliseconds(milliseconds));
    }

    // Waits up to milliseconds for the program to end by itself; its exit
    // code (128 plus the signal when a signal ended it), or -1 when it is
    // still running (it is then stopped).
    int wait(long milliseconds)
    {
        if (!waitForEnd(std::chrono::milliseconds(milliseconds)))
        {
            stop();
            return -1;
        }
        return status();
    }

    // Asks the program to end (SIGTERM), kills it when it does not within
    // two seconds, and returns its exit status (128 + signal when killed).
    int stop()
    {
        ChildProcess::stop();
        return status();
    }


private:
    int status() const { return endingSignal() != 0 ? 128 + endingSignal() : exitCode(); }

    static std::vector<std::string> withTimeout(const std::vector<std::string>& args, int maxSeconds)
    {
        std::vector<std::string> all{"timeout", "-k", "2", std::to_string(maxSeconds)};
        all.insert(all.end(), args.begin(), args.end());
        return all;
    }

    static Options peerOptions(const std::string& inputFile)
    {
        Options options;
        options.inputFile = inputFile;
        options.captureOutput = true;
        options.ownProcessGroup = true;
        options.stopGrace = std::chrono::seconds(2);
        return options;
    }
};

} // namespace Test
} // namespace Kivo

#endif
