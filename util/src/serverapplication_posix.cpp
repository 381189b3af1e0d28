#include "serverapplication_posix.h"

#include "kivo/exception.h"

#include <atomic>
#include <csignal>

#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Kivo
{
namespace Util
{

namespace
{

const int TERMINATION_SIGNALS[] = {SIGINT, SIGQUIT, SIGHUP, SIGTERM};

sigset_t terminationSignals()
{
    sigset_t set;
    sigemptyset(&set);
    for (int sig : TERMINATION_SIGNALS)
        sigaddset(&set, sig);
    return set;
}

int requestOf(int sig)
{
    switch (sig)
    {
    case SIGINT:
        return ServerApplicationImpl::REQUEST_INTERRUPT;
    case SIGQUIT:
        return ServerApplicationImpl::REQUEST_BREAK;
    case SIGHUP:
        return ServerApplicationImpl::REQUEST_CLOSE;
    default:
        return ServerApplicationImpl::REQUEST_STOP;
    }
}

// Ends the process the way the signal would have without anybody awaiting
// it: default action, unblocked on this thread, raised on this thread.
[[noreturn]] void endBySignal(int sig)
{
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(sig, &action, nullptr);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    raise(sig);
    _exit(128 + sig);
}

struct SignalWaiter
{
    pthread_t thread;
    bool running = false;
    std::atomic<bool> stopping{false};
    ServerApplicationImpl::Handler handler = nullptr;
};

SignalWaiter waiter;

void* awaitSignals(void*)
{
    const sigset_t set = terminationSignals();
    for (;;)
    {
        int sig = 0;
        if (sigwait(&set, &sig) != 0)
            continue;
        if (waiter.stopping.load())
            return nullptr;
        if (!waiter.handler(requestOf(sig)) && !waiter.stopping.load())
            endBySignal(sig);
    }
}

} // namespace

bool ServerApplicationImpl::hasConsole()
{
    struct stat out;
    if (fstat(STDOUT_FILENO, &out) != 0)
        return false;
    struct stat null;
    if (stat("/dev/null", &null) != 0 || !S_ISCHR(out.st_mode))
        return true;
    return out.st_rdev != null.st_rdev;
}

void ServerApplicationImpl::startSignalWaiter(Handler handler)
{
    if (waiter.running)
        return;
    const sigset_t set = terminationSignals();
    sigset_t previous;
    pthread_sigmask(SIG_BLOCK, &set, &previous);
    waiter.handler = handler;
    waiter.stopping = false;
    if (pthread_create(&waiter.thread, nullptr, awaitSignals, nullptr) != 0)
    {
        // Blocked signals nobody awaits would make the process deaf to them.
        pthread_sigmask(SIG_SETMASK, &previous, nullptr);
        throw SystemException("cannot start thread awaiting termination signals");
    }
    waiter.running = true;
}

void ServerApplicationImpl::prepareStop()
{
    waiter.stopping = true;
}

void ServerApplicationImpl::stopSignalWaiter()
{
    if (!waiter.running)
        return;
    // A signal directed at the thread itself wakes its sigwait; the flag
    // tells it apart from a real request.
    waiter.stopping = true;
    pthread_kill(waiter.thread, SIGTERM);
    pthread_join(waiter.thread, nullptr);
    waiter.running = false;
}

} // namespace Util
} // namespace Kivo
