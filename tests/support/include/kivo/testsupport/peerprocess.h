#ifndef KIVO_TESTSUPPORT_PEERPROCESS_H
#define KIVO_TESTSUPPORT_PEERPROCESS_H

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <fcntl.h>
#include <mutex>
#include <stdexcept>
#include <string>
#include <sys/types.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace Kivo
{
namespace Test
{

// A third-party program a test talks to, started with a fixed argument list
// written by the test (no shell) under `timeout`, so it ends even when the
// test does not. Unlike ChildProcess, its standard output and error are read
// as they come, line by line, so a test can wait for what the program
// prints, and stopping it reaches the whole process group. The process
// inherits the calling thread's network namespace. The destructor stops it
// (SIGTERM, then SIGKILL) and reaps it.
class PeerProcess
{
public:
    PeerProcess(std::vector<std::string> args, int maxSeconds)
    {
        std::vector<std::string> all{"timeout", "-k", "2", std::to_string(maxSeconds)};
        all.insert(all.end(), args.begin(), args.end());
        // Made before fork: the child of a threaded process must not allocate.
        std::vector<char*> argv;
        for (std::string& arg : all)
            argv.push_back(&arg[0]);
        argv.push_back(nullptr);
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0)
            throw std::runtime_error("cannot make a pipe");
        _pid = ::fork();
        if (_pid < 0)
        {
            ::close(fds[0]);
            ::close(fds[1]);
            throw std::runtime_error("cannot fork");
        }
        if (_pid == 0)
        {
            ::dup2(fds[1], 1);
            ::dup2(fds[1], 2);
            // Its own process group, so stopping it reaches its children;
            // no signal blocked, whatever the test thread had blocked.
            ::setpgid(0, 0);
            sigset_t none;
            sigemptyset(&none);
            ::sigprocmask(SIG_SETMASK, &none, nullptr);
            ::execvp(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(fds[1]);
        _fd = fds[0];
        _reader = std::thread([this] { read(); });
    }

    ~PeerProcess()
    {
        stop();
        _reader.join();
        ::close(_fd);
    }

    PeerProcess(const PeerProcess&) = delete;
    PeerProcess& operator=(const PeerProcess&) = delete;

    // The first line that contains text, waiting up to milliseconds for it;
    // "" when none came.
    std::string waitForLine(const std::string& text, long milliseconds)
    {
        std::unique_lock<std::mutex> lock(_mutex);
        std::string found;
        _changed.wait_for(lock, std::chrono::milliseconds(milliseconds),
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
                              return _ended;
                          });
        return found;
    }

    // Waits up to milliseconds for the program to end by itself; its exit
    // status, or -1 when it is still running (it is then stopped).
    int wait(long milliseconds)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        while (std::chrono::steady_clock::now() < deadline)
        {
            if (reap(WNOHANG))
            {
                awaitOutputEnd();
                return _status;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        stop();
        return -1;
    }

    // Whether the program still runs.
    bool running() { return !reap(WNOHANG); }

    // Everything printed so far.
    std::string output()
    {
        std::lock_guard<std::mutex> lock(_mutex);
        std::string all;
        for (const std::string& line : _lines)
            all += line + "\n";
        return all + _partial;
    }

    // Asks the program to end (SIGTERM), kills it when it does not within
    // two seconds, and returns its exit status (128 + signal when killed).
    int stop()
    {
        if (_reaped)
            return _status;
        ::kill(-_pid, SIGTERM);
        for (int i = 0; i < 100; ++i)
        {
            if (reap(WNOHANG))
            {
                awaitOutputEnd();
                return _status;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ::kill(-_pid, SIGKILL);
        reap(0);
        awaitOutputEnd();
        return _status;
    }

private:
    // The program has ended, but what it wrote last may still be on its way
    // through the pipe: wait (a bounded time, in case a child of its own
    // keeps the pipe open) until the reader has seen the end.
    void awaitOutputEnd()
    {
        std::unique_lock<std::mutex> lock(_mutex);
        _changed.wait_for(lock, std::chrono::seconds(2), [this] { return _ended; });
    }

    bool reap(int options)
    {
        if (_reaped)
            return true;
        int status = 0;
        if (::waitpid(_pid, &status, options) != _pid)
            return false;
        _reaped = true;
        _status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return true;
    }

    void read()
    {
        char buffer[4096];
        for (;;)
        {
            const ssize_t n = ::read(_fd, buffer, sizeof(buffer));
            if (n <= 0)
                break;
            std::lock_guard<std::mutex> lock(_mutex);
            _partial.append(buffer, static_cast<std::size_t>(n));
            std::size_t eol;
            while ((eol = _partial.find('\n')) != std::string::npos)
            {
                _lines.push_back(_partial.substr(0, eol));
                _partial.erase(0, eol + 1);
            }
            _changed.notify_all();
        }
        std::lock_guard<std::mutex> lock(_mutex);
        _ended = true;
        _changed.notify_all();
    }

    pid_t _pid = -1;
    int _fd = -1;
    bool _reaped = false;
    int _status = -1;
    std::thread _reader;
    std::mutex _mutex;
    std::condition_variable _changed;
    std::vector<std::string> _lines;
    std::string _partial;
    bool _ended = false;
};

} // namespace Test
} // namespace Kivo

#endif
