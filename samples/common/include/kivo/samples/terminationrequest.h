#ifndef KIVO_SAMPLES_TERMINATIONREQUEST_H
#define KIVO_SAMPLES_TERMINATIONREQUEST_H

#include "kivo/deadline.h"
#include "kivo/exception.h"
#include "kivo/monotonicclock.h"

#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <csignal>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace Kivo
{
namespace Samples
{

// Turns SIGINT and SIGTERM into a request that a console client sees and
// answers with an orderly end (ending its event subscriptions, then
// exiting) instead of the signals' default action, which ends the process
// at once and leaves the device holding the subscriptions until they
// expire. The handler only writes a byte into a pipe, which is all a
// signal handler may safely do; the program waits on the pipe. One object
// per process, for as long as the program runs; the former handlers come
// back with its end.
class TerminationRequest
{
public:
    TerminationRequest()
    {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
            throw Kivo::SystemException("cannot create the termination pipe");
        _readFd = fds[0];
        _writeFd = fds[1];
        writeFd().store(_writeFd);
        struct sigaction action = {};
        action.sa_handler = &onSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        ::sigaction(SIGINT, &action, &_previousInterrupt);
        ::sigaction(SIGTERM, &action, &_previousTerminate);
    }

    ~TerminationRequest()
    {
        ::sigaction(SIGINT, &_previousInterrupt, nullptr);
        ::sigaction(SIGTERM, &_previousTerminate, nullptr);
        writeFd().store(-1);
        ::close(_readFd);
        ::close(_writeFd);
    }

    TerminationRequest(const TerminationRequest&) = delete;
    TerminationRequest& operator=(const TerminationRequest&) = delete;

    // Waits at most timeout for a request; true when one has come.
    bool wait(std::chrono::milliseconds timeout) const
    {
        const Kivo::Deadline end = Kivo::Deadline::within(
            Kivo::Timespan(std::chrono::duration_cast<std::chrono::microseconds>(timeout).count()));
        for (;;)
        {
            pollfd request = {_readFd, POLLIN, 0};
            const int ready = ::poll(&request, 1, end.remainingMilliseconds());
            if (ready > 0)
                return true;
            if (ready == 0 || errno != EINTR)
                return false;
        }
    }

    // The next character of standard input that is not white space; false
    // at the end of the input or when termination has been requested, which
    // is noticed even while the program waits for a key.
    bool readKey(char& key) const
    {
        for (;;)
        {
            pollfd fds[2] = {{_readFd, POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
            if (::poll(fds, 2, -1) < 0)
            {
                if (errno == EINTR)
                    continue;
                return false;
            }
            if (fds[0].revents != 0)
                return false;
            char c = 0;
            const ssize_t n = ::read(STDIN_FILENO, &c, 1);
            if (n < 0 && (errno == EINTR || errno == EAGAIN))
                continue;
            if (n <= 0)
                return false;
            if (!std::isspace(static_cast<unsigned char>(c)))
            {
                key = c;
                return true;
            }
        }
    }

private:
    static std::atomic<int>& writeFd()
    {
        static std::atomic<int> fd{-1};
        return fd;
    }

    static void onSignal(int)
    {
        const int savedErrno = errno;
        const char byte = 1;
        const int fd = writeFd().load();
        // A full pipe already holds a request: a failed write loses nothing.
        if (fd >= 0 && ::write(fd, &byte, 1) < 0)
            errno = savedErrno;
        errno = savedErrno;
    }

    int _readFd = -1;
    int _writeFd = -1;
    struct sigaction _previousInterrupt = {};
    struct sigaction _previousTerminate = {};
};

} // namespace Samples
} // namespace Kivo

#endif
