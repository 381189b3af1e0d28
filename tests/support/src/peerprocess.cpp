/*
 * Runs helper programs under `timeout`, so that none outlives a test for long even if the test
 * itself dies. start resolves both programs and spawns them through ChildProcess; PeerProcess
 * keeps such a child in the background until stop, while runProgram waits for one to finish and
 * returns its status and output. The port functions let a caller choose a port for a peer and wait
 * until it accepts connections.
 */
#include "kivo/testsupport/peerprocess.h"

#include "kivo/testsupport/temporarydirectory.h"

#include <arpa/inet.h>
#include <csignal>
#include <cstdlib>
#include <netinet/in.h>
#include <sstream>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace Kivo
{
namespace Test
{

namespace
{

bool isExecutable(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// Starts the program under `timeout`, which passes SIGTERM on to it and ends
// it after the lifetime, with its output appended to outputPath.
std::unique_ptr<ChildProcess> start(const std::vector<std::string>& argv, const std::string& outputPath,
                                    std::chrono::seconds lifetime)
{
    if (argv.empty())
        throw std::runtime_error("no program to start");
    const std::string program = findProgram(argv[0]);
    if (program.empty())
        throw std::runtime_error("program not found: " + argv[0]);
    const std::string timeoutProgram = findProgram("timeout");
    if (timeoutProgram.empty())
        throw std::runtime_error("program not found: timeout");
    // {"prog", "-x"} with a lifetime of 30 seconds becomes the paths of timeout and prog around
    // the 30, followed by "-x". The child's pid is therefore that of timeout, not of prog.
    std::vector<std::string> words{timeoutProgram, std::to_string(lifetime.count()), program};
    words.insert(words.end(), argv.begin() + 1, argv.end());
    ChildProcess::Options options;
    options.outputFile = outputPath;
    options.append = true;
    std::unique_ptr<ChildProcess> pChild(new ChildProcess(words, options));
    // The constructor of ChildProcess does not throw when the spawn fails but leaves pid 0, which
    // is turned into an exception here.
    if (pChild->pid() == 0)
        throw std::runtime_error("cannot start " + argv[0]);
    return pChild;
}

sockaddr_in loopback(unsigned short port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    return address;
}

} // namespace

PeerProcess::PeerProcess(const std::vector<std::string>& argv, const std::string& logPath,
                         std::chrono::seconds lifetime)
    : _logPath(logPath), _pChild(start(argv, logPath, lifetime))
{
}

PeerProcess::~PeerProcess()
{
    stop();
}

bool PeerProcess::running()
{
    // After stop there is no child left and the answer is false. Otherwise the call also reaps a
    // child that has ended.
    return _pChild && !_pChild->waitForEnd(std::chrono::milliseconds(0));
}

void PeerProcess::stop()
{
    // The peer gets five seconds to end by itself after SIGTERM. A second call, such as the
    // destructor's after an explicit stop, finds no child and does nothing.
    if (running())
    {
        ::kill(_pChild->pid(), SIGTERM);
        _pChild->waitForEnd(std::chrono::seconds(5));
    }
    // One that has not ended by now is killed.
    _pChild.reset();
}

std::string findProgram(const std::string& name)
{
    if (name.find('/') != std::string::npos)
        return isExecutable(name) ? name : std::string();
    const char* path = std::getenv("PATH");
    std::istringstream list(std::string(path ? path : "") + ":/usr/local/sbin:/usr/sbin:/sbin:/usr/bin:/bin");
    std::string directory;
    while (std::getline(list, directory, ':'))
    {
        if (!directory.empty() && isExecutable(directory + "/" + name))
            return directory + "/" + name;
    }
    return std::string();
}

unsigned short freeLoopbackPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        throw std::runtime_error("cannot create a socket");
    sockaddr_in address = loopback(0);
    socklen_t length = sizeof(address);
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
                       ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0;
    ::close(fd);
    // Checked only after the close, so the descriptor does not leak when this throws. The port is
    // no longer held from then on, and another process could take it.
    if (!bound)
        throw std::runtime_error("cannot find a free port");
    return ntohs(address.sin_port);
}

bool waitForListener(PeerProcess& peer, unsigned short port, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // Asking the peer as well ends the wait early when it dies at start-up, for instance because
    // its port is taken. The steady clock keeps steps of the wall clock out of the time-out.
    while (std::chrono::steady_clock::now() < deadline && peer.running())
    {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        if (fd < 0)
            return false;
        sockaddr_in address = loopback(port);
        const bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
        ::close(fd);
        if (connected)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

CommandResult runProgram(const std::vector<std::string>& argv, std::chrono::seconds lifetime)
{
    // Declared outside the try block, so the child is destroyed before the directory that holds
    // its output file is removed.
    TemporaryDirectory directory("kivo-command");
    // The status stays -1 when the program cannot be started or does not end in time, and exitCode
    // gives -1 too for an end by a signal. After an exception, output holds its text in place of
    // the program's.
    CommandResult result{-1, std::string()};
    try
    {
        std::unique_ptr<ChildProcess> pChild = start(argv, directory.file("output"), lifetime);
        // `timeout` ends the program within its lifetime.
        if (pChild->waitForEnd(lifetime + std::chrono::seconds(5)))
            result.status = pChild->exitCode();
        result.output = directory.readFile("output");
    }
    catch (const std::exception& exc)
    {
        result.output = exc.what();
    }
    return result;
}

} // namespace Test
} // namespace Kivo
