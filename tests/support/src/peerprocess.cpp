#include "kivo/testsupport/peerprocess.h"

#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <netinet/in.h>
#include <spawn.h>
#include <sstream>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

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

// Starts the program under `timeout` with its output appended to logPath;
// the pid of the `timeout` process, which passes SIGTERM on to the program.
pid_t spawn(const std::vector<std::string>& argv, const std::string& logPath, std::chrono::seconds lifetime)
{
    if (argv.empty())
        throw std::runtime_error("no program to start");
    const std::string program = findProgram(argv[0]);
    if (program.empty())
        throw std::runtime_error("program not found: " + argv[0]);
    const std::string timeoutProgram = findProgram("timeout");
    if (timeoutProgram.empty())
        throw std::runtime_error("program not found: timeout");
    std::vector<std::string> words{timeoutProgram, std::to_string(lifetime.count()), program};
    words.insert(words.end(), argv.begin() + 1, argv.end());
    std::vector<char*> args;
    for (std::string& word : words)
        args.push_back(&word[0]);
    args.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, timeoutProgram.c_str(), &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        throw std::runtime_error("cannot start " + argv[0]);
    return pid;
}

bool reaped(pid_t pid, int& status)
{
    pid_t rc;
    do
        rc = ::waitpid(pid, &status, WNOHANG);
    while (rc < 0 && errno == EINTR);
    return rc == pid || (rc < 0 && errno == ECHILD);
}

} // namespace

PeerProcess::PeerProcess(const std::vector<std::string>& argv, const std::string& logPath,
                         std::chrono::seconds lifetime)
    : _pid(spawn(argv, logPath, lifetime)), _logPath(logPath)
{
}

PeerProcess::~PeerProcess()
{
    stop();
}

bool PeerProcess::running()
{
    if (_pid <= 0)
        return false;
    int status = 0;
    if (reaped(_pid, status))
        _pid = 0;
    return _pid > 0;
}

void PeerProcess::stop()
{
    if (!running())
        return;
    ::kill(_pid, SIGTERM);
    for (int i = 0; i < 500; ++i)
    {
        if (!running())
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(_pid, SIGKILL);
    int status = 0;
    ::waitpid(_pid, &status, 0);
    _pid = 0;
}

std::string findProgram(const std::string& name)
{
    if (name.find('/') != std::string::npos)
        return isExecutable(name) ? name : std::string();
    const char* path = std::getenv("PATH");
    std::string directories =
        std::string(path ? path : "") + ":/usr/local/sbin:/usr/sbin:/sbin:/usr/bin:/bin";
    std::istringstream list(directories);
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
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
                       ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0;
    ::close(fd);
    if (!bound)
        throw std::runtime_error("cannot find a free port");
    return ntohs(address.sin_port);
}

bool waitForListener(PeerProcess& peer, unsigned short port, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline && peer.running())
    {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        if (fd < 0)
            return false;
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(port);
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
    const char* tmp = std::getenv("TMPDIR");
    std::string name = std::string(tmp && *tmp ? tmp : "/tmp") + "/kivo-command-XXXXXX";
    std::vector<char> pattern(name.begin(), name.end());
    pattern.push_back('\0');
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0)
        return {-1, "cannot create an output file"};
    ::close(fd);
    CommandResult result{-1, std::string()};
    try
    {
        const pid_t pid = spawn(argv, pattern.data(), lifetime);
        int status = 0;
        pid_t rc;
        do
            rc = ::waitpid(pid, &status, 0);
        while (rc < 0 && errno == EINTR);
        if (rc == pid && WIFEXITED(status))
            result.status = WEXITSTATUS(status);
        std::ifstream output(pattern.data(), std::ios::binary);
        std::ostringstream text;
        text << output.rdbuf();
        result.output = text.str();
    }
    catch (const std::exception& exc)
    {
        result.output = exc.what();
    }
    ::unlink(pattern.data());
    return result;
}

} // namespace Test
} // namespace Kivo
