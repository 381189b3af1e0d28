/*
 * Spawns a program, collects its output and sees that it is gone when the object is. The
 * constructor sets up environment, streams and signals; with captured output it also starts a
 * thread that cuts the pipe's bytes into lines, which waitForLine and output read under _mutex.
 * Only reap calls waitpid, so the timed wait, running and stop go through it, and exitCode and
 * endingSignal know just the end it has recorded.
 */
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
    // Without '=' find gives npos, and the whole entry is its name.
    return entry.substr(0, entry.find('='));
}

} // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& args, const Options& options)
    : _group(options.ownProcessGroup), _stopGrace(options.stopGrace)
{
    std::vector<std::string> argStrings(args);
    std::vector<char*> argv;
    // The pointers lead into argStrings, which must neither grow nor go away before the spawn.
    for (std::string& arg : argStrings)
        argv.push_back(&arg[0]);
    argv.push_back(nullptr);

    std::vector<std::string> env(options.environment);
    for (char** p = environ; *p; ++p)
    {
        const std::string entry(*p);
        bool replaced = false;
        // With "TZ=UTC" in the options, an inherited "TZ=CET" is left out.
        for (const std::string& own : options.environment)
            replaced = replaced || nameOf(own) == nameOf(entry);
        if (!replaced)
            env.push_back(entry);
    }
    std::vector<char*> envp;
    for (std::string& entry : env)
        envp.push_back(&entry[0]);
    envp.push_back(nullptr);

    int pipeFds[2] = {-1, -1};
    // O_CLOEXEC keeps the pipe's own descriptors out of the program; the copies that dup2 makes at
    // 1 and 2 do not carry the flag.
    if (options.captureOutput && ::pipe2(pipeFds, O_CLOEXEC) != 0)
        return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!options.inputFile.empty())
        posix_spawn_file_actions_addopen(&actions, 0, options.inputFile.c_str(), O_RDONLY, 0);
    if (options.captureOutput)
    {
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 2);
    }
    else
    {
        const int flags = O_WRONLY | O_CREAT | (options.append ? O_APPEND : O_TRUNC);
        posix_spawn_file_actions_addopen(&actions, 1, options.outputFile.c_str(), flags, 0600);
        // File actions run in the order added, so 1 is already open here. Sharing its file offset
        // keeps the two streams from overwriting each other.
        if (options.errorFile.empty())
            posix_spawn_file_actions_adddup2(&actions, 1, 2);
        else
            posix_spawn_file_actions_addopen(&actions, 2, options.errorFile.c_str(), flags, 0600);
    }
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    // Blocked and ignored signals would outlive the exec, and the child might then not react to
    // the SIGTERM from stop.
    for (int sig : {SIGINT, SIGQUIT, SIGHUP, SIGTERM, SIGPIPE})
        sigaddset(&defaults, sig);
    short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
    if (_group)
    {
        flags |= POSIX_SPAWN_SETPGROUP;
        // 0 makes a new group whose id is the child's pid, so stop can signal it as -_pid.
        posix_spawnattr_setpgroup(&attributes, 0);
    }
    posix_spawnattr_setflags(&attributes, flags);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    if (posix_spawnp(&_pid, argv[0], &actions, &attributes, argv.data(), envp.data()) != 0)
        _pid = 0;
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);

    // While this process holds a write end, the reader cannot see the end of the output. _outputFd
    // is set before the thread that reads from it starts.
    if (options.captureOutput)
    {
        ::close(pipeFds[1]);
        _outputFd = pipeFds[0];
        _reader = std::thread([this] { readOutput(); });
    }
}

ChildProcess::~ChildProcess()
{
    stop();
    if (_reader.joinable())
        _reader.join();
    if (_outputFd >= 0)
        ::close(_outputFd);
}

bool ChildProcess::reap(bool block)
{
    // With WNOHANG waitpid returns 0 while the child runs, so only its pid means an end. Once
    // reaped, the pid may go to another process; _ended prevents a second wait.
    if (!_ended && _pid > 0 && ::waitpid(_pid, &_status, block ? 0 : WNOHANG) == _pid)
    {
        _ended = true;
        awaitOutputEnd();
    }
    return _ended;
}

void ChildProcess::awaitOutputEnd()
{
    // The program has ended, but what it wrote last may still be on its way
    // through the pipe: wait (a bounded time, in case a child of its own
    // keeps the pipe open) until the reader has seen the end.
    if (!_reader.joinable())
        return;
    std::unique_lock<std::mutex> lock(_mutex);
    _changed.wait_for(lock, std::chrono::seconds(2), [this] { return _outputEnded; });
}

bool ChildProcess::waitForEnd(std::chrono::milliseconds timeout)
{
    return _pid > 0 && waitUntil([&] { return reap(false); }, timeout, std::chrono::milliseconds(10));
}

bool ChildProcess::running()
{
    return _pid > 0 && !reap(false);
}

void ChildProcess::stop()
{
    if (_pid <= 0 || reap(false))
        return;
    const pid_t target = _group ? -_pid : _pid;
    if (_stopGrace.count() > 0)
    {
        ::kill(target, SIGTERM);
        if (waitForEnd(_stopGrace))
            return;
    }
    ::kill(target, SIGKILL);
    reap(true);
}

int ChildProcess::exitCode() const
{
    return _ended && WIFEXITED(_status) ? WEXITSTATUS(_status) : -1;
}

int ChildProcess::endingSignal() const
{
    return _ended && WIFSIGNALED(_status) ? WTERMSIG(_status) : 0;
}

std::string ChildProcess::waitForLine(const std::string& text, std::chrono::milliseconds timeout)
{
    // Earlier lines are searched too, so a line printed before the call is found. An unfinished
    // line does not count; a time-out or the end of the output gives an empty string.
    std::unique_lock<std::mutex> lock(_mutex);
    std::string found;
    _changed.wait_for(lock, timeout,
                      [&]
                      {
                          for (const std::string& line : _lines)
                          {
                              if (line.find(text) != std::string::npos)
                              {
                                  found = line;
                                  return true;
                              }
                          }
                          return _outputEnded;
                      });
    return found;
}

std::string ChildProcess::output()
{
    std::lock_guard<std::mutex> lock(_mutex);
    std::string all;
    for (const std::string& line : _lines)
        all += line + "\n";
    return all + _partial;
}

void ChildProcess::readOutput()
{
    char buffer[4096];
    for (;;)
    {
        const ssize_t n = ::read(_outputFd, buffer, sizeof(buffer));
        if (n <= 0)
            break;
        std::lock_guard<std::mutex> lock(_mutex);
        _partial.append(buffer, static_cast<std::size_t>(n));
        std::size_t eol;
        // A read may stop anywhere in a line: "ab\ncd" stores "ab" and keeps "cd", and a following
        // "e\n" completes "cde".
        while ((eol = _partial.find('\n')) != std::string::npos)
        {
            _lines.push_back(_partial.substr(0, eol));
            _partial.erase(0, eol + 1);
        }
        _changed.notify_all();
    }
    std::lock_guard<std::mutex> lock(_mutex);
    _outputEnded = true;
    _changed.notify_all();
}

} // namespace Test
} // namespace Kivo
