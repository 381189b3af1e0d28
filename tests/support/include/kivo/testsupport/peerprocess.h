#ifndef KIVO_TESTSUPPORT_PEERPROCESS_H
#define KIVO_TESTSUPPORT_PEERPROCESS_H

#include "kivo/testsupport/childprocess.h"

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace Kivo
{
namespace Test
{

// A third-party program a test talks to, such as a web or FTP server with a
// configuration the test wrote. It runs under `timeout`, so that it cannot
// outlive a test that crashed, with its output in a log file, and is
// stopped by its process id when the object goes.
class PeerProcess
{
public:
    // Starts argv (argv[0] is looked up on the search path and in the
    // system directories). Throws std::runtime_error when it cannot start.
    PeerProcess(const std::vector<std::string>& argv, const std::string& logPath,
                std::chrono::seconds lifetime = std::chrono::seconds(120));
    // stop()
    ~PeerProcess();

    PeerProcess(const PeerProcess&) = delete;
    PeerProcess& operator=(const PeerProcess&) = delete;

    // Whether the program still runs.
    bool running();
    // Asks the program to end (SIGTERM), waits a few seconds for it, then
    // kills it; only the process started here is signalled.
    void stop();

    const std::string& logPath() const { return _logPath; }

private:
    std::string _logPath;
    std::unique_ptr<ChildProcess> _pChild;
};

// The full path of a program on the search path or in the system
// directories (/usr/sbin, /sbin), or "" when there is none.
std::string findProgram(const std::string& name);

// A TCP port on 127.0.0.1 that nothing listens on at the moment of asking.
unsigned short freeLoopbackPort();

// Whether something accepts TCP connections on 127.0.0.1:port within the
// time-out; gives up early when the peer is no longer running.
bool waitForListener(PeerProcess& peer, unsigned short port,
                     std::chrono::milliseconds timeout = std::chrono::seconds(10));

// What the command line prints on standard output and standard error, and
// its exit status (-1 when it could not run or did not exit). For peers
// that are clients, such as curl; argv[0] is found as by findProgram.
struct CommandResult
{
    int status;
    std::string output;
};
CommandResult runProgram(const std::vector<std::string>& argv,
                         std::chrono::seconds lifetime = std::chrono::seconds(60));

} // namespace Test
} // namespace Kivo

#endif
