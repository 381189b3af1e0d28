#include "kivo/testsupport/childprocess.h"

#include "kivo/testsupport/waituntil.h"

#include <csignal>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace Kivo
{
namespace Test
{

namespace
{

std::string nameOf(const std::string& entry)
{
    return entry.substr(0, entry.find('='));
}

} // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& args, const Options& options)
{
    std::vector<std::string> argStrings(args);
    std::vector<char*> argv;
    for (std::string& arg : argStrings)
        argv.push_back(&arg[0]);
    argv.push_back(nullptr);

    std::vector<std::string> env(options.environment);
    for (char** p = environ; *p; ++p)
    {
        const std::string entry(*p);
        bool replaced = false;
        for (const std::string& own : options.environment)
            replaced = replaced || nameOf(own) == nameOf(entry);
        if (!replaced)
            env.push_back(entry);
    }
    std::vector<char*> envp;
    for (std::string& entry : env)
        envp.push_back(&entry[0]);
    envp.push_back(nullptr);

    const int flags = O_WRONLY | O_CREAT | (options.append ? O_APPEND : O_TRUNC);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, options.outputFile.c_str(), flags, 0600);
    if (options.errorFile.empty())
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
    else
        posix_spawn_file_actions_addopen(&actions, 2, options.errorFile.c_str(), flags, 0600);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    for (int sig : {SIGINT, SIGQUIT, SIGHUP, SIGTERM, SIGPIPE})
        sigaddset(&defaults, sig);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    if (posix_spawn(&_pid, argv[0], &actions, &attributes, argv.data(), envp.data()) != 0)
        _pid = 0;
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
}

ChildProcess::~ChildProcess()
{
    if (_pid > 0 && !_ended)
    {
        ::kill(_pid, SIGKILL);
        ::waitpid(_pid, &_status, 0);
    }
}

bool ChildProcess::waitForEnd(std::chrono::milliseconds timeout)
{
    return _pid > 0 &&
           waitUntil([&] { return _ended || (_ended = ::waitpid(_pid, &_status, WNOHANG) == _pid); }, timeout,
                     std::chrono::milliseconds(10));
}

int ChildProcess::exitCode() const
{
    return _ended && WIFEXITED(_status) ? WEXITSTATUS(_status) : -1;
}

int ChildProcess::endingSignal() const
{
    return _ended && WIFSIGNALED(_status) ? WTERMSIG(_status) : 0;
}

} // namespace Test
} // namespace Kivo
