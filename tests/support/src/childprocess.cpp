#include "kivo/testsupport/childprocess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

extern char** environ;

namespace Kivo
{
namespace Test
{

namespace
{

using Clock = std::chrono::steady_clock;

// Closes the descriptor on every way out of the constructor.
struct Pipe
{
    int fds[2] = {-1, -1};
    Pipe()
    {
        if (pipe2(fds, O_CLOEXEC) != 0)
            throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
    }
    ~Pipe()
    {
        for (int fd : fds)
            if (fd >= 0)
                close(fd);
    }
    int take(int i)
    {
        int fd = fds[i];
        fds[i] = -1;
        return fd;
    }
};

std::vector<std::string> mergedEnvironment(const std::map<std::string, std::string>& extra)
{
    std::vector<std::string> result;
    for (char** entry = environ; *entry; ++entry)
    {
        std::string text(*entry);
        if (extra.count(text.substr(0, text.find('='))) == 0)
            result.push_back(text);
    }
    for (const auto& pair : extra)
        result.push_back(pair.first + "=" + pair.second);
    return result;
}

std::vector<char*> pointers(std::vector<std::string>& texts)
{
    std::vector<char*> result;
    for (auto& text : texts)
        result.push_back(&text[0]);
    result.push_back(nullptr);
    return result;
}

} // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& argv,
                           const std::map<std::string, std::string>& env)
{
    if (argv.empty())
        throw std::invalid_argument("no program to start");
    Pipe out, err;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out.fds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err.fds[1], 2);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    std::vector<std::string> args(argv);
    std::vector<std::string> environment = mergedEnvironment(env);
    std::vector<char*> argp = pointers(args);
    std::vector<char*> envp = pointers(environment);
    const int rc = posix_spawn(&_pid, argv[0].c_str(), &actions, nullptr, argp.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        throw std::runtime_error("cannot start " + argv[0] + ": " + std::strerror(rc));
    _outFd = out.take(0);
    _errFd = err.take(0);
}

ChildProcess::~ChildProcess()
{
    stop();
    for (int fd : {_outFd, _errFd})
        if (fd >= 0)
            close(fd);
}

bool ChildProcess::pump(std::chrono::milliseconds timeout)
{
    pollfd fds[2];
    nfds_t count = 0;
    for (int fd : {_outFd, _errFd})
        if (fd >= 0)
            fds[count++] = pollfd{fd, POLLIN, 0};
    if (count == 0)
        return false;
    const int ready = poll(fds, count, static_cast<int>(timeout.count()));
    if (ready <= 0)
        return true;
    for (nfds_t i = 0; i < count; ++i)
    {
        if (fds[i].revents == 0)
            continue;
        char buffer[4096];
        const ssize_t n = read(fds[i].fd, buffer, sizeof(buffer));
        int& fd = fds[i].fd == _outFd ? _outFd : _errFd;
        std::string& target = fds[i].fd == _outFd ? _out : _err;
        if (n > 0)
        {
            target.append(buffer, static_cast<std::size_t>(n));
        }
        else if (n == 0 || errno != EINTR)
        {
            close(fd);
            fd = -1;
        }
    }
    return true;
}

bool ChildProcess::readLine(std::string& line, std::chrono::milliseconds timeout)
{
    const auto deadline = Clock::now() + timeout;
    for (;;)
    {
        const std::string::size_type end = _out.find('\n');
        if (end != std::string::npos)
        {
            line = _out.substr(0, end);
            _out.erase(0, end + 1);
            return true;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0 || _outFd < 0 || !pump(left))
            return false;
    }
}

int ChildProcess::wait(std::chrono::milliseconds timeout)
{
    const auto deadline = Clock::now() + timeout;
    while (_outFd >= 0 || _errFd >= 0)
    {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0)
        {
            stop();
            return -1;
        }
        pump(left);
    }
    // Both streams ended: the child has exited or closed them; give it the
    // rest of the time to exit.
    while (!_exited)
    {
        const pid_t done = waitpid(_pid, &_status, WNOHANG);
        if (done == _pid)
        {
            _exited = true;
            break;
        }
        if (Clock::now() >= deadline)
        {
            stop();
            return -1;
        }
        usleep(1000);
    }
    if (WIFEXITED(_status))
        return WEXITSTATUS(_status);
    return WIFSIGNALED(_status) ? 128 + WTERMSIG(_status) : -1;
}

void ChildProcess::stop()
{
    if (_pid <= 0 || _exited)
        return;
    kill(_pid, SIGTERM);
    for (int i = 0; i < 2000; ++i)
    {
        if (waitpid(_pid, &_status, WNOHANG) == _pid)
        {
            _exited = true;
            return;
        }
        usleep(1000);
    }
    kill(_pid, SIGKILL);
    waitpid(_pid, &_status, 0);
    _exited = true;
}

ProgramResult runProgram(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
                         std::chrono::milliseconds timeout)
{
    ChildProcess child(argv, env);
    ProgramResult result;
    result.exitCode = child.wait(timeout);
    result.out = child.out();
    result.err = child.err();
    return result;
}

} // namespace Test
} // namespace Kivo
