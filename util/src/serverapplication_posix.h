#ifndef KIVO_UTIL_SERVERAPPLICATION_POSIX_H
#define KIVO_UTIL_SERVERAPPLICATION_POSIX_H

namespace Kivo
{
namespace Util
{

// What a server application asks of the operating system: whether it has a
// console, and the termination signals, awaited on a thread of their own.
class ServerApplicationImpl
{
public:
    // The kinds of termination request: the console's Ctrl-C (SIGINT),
    // Ctrl-Break (SIGQUIT) and console close (SIGHUP), and the stop request
    // of the service manager or of kill(1) (SIGTERM).
    enum Request
    {
        REQUEST_INTERRUPT = 0,
        REQUEST_BREAK = 1,
        REQUEST_CLOSE = 2,
        REQUEST_STOP = 3
    };

    // Called on the waiting thread for every request; false lets the signal
    // take its default action, which ends the process.
    using Handler = bool (*)(int request);

    // True when standard output is open and is not the null device: the
    // service manager starts its services with the standard streams on
    // the null device.
    static bool hasConsole();

    // Blocks the termination signals in the calling thread, and so in every
    // thread it starts later, and starts the thread that awaits them.
    // Kivo::SystemException when the thread cannot be started.
    static void startSignalWaiter(Handler handler);
    // Ends the waiting thread in two steps: from prepareStop on, no signal
    // ends the process any more (it is ending anyway), so the caller can
    // release a handler that is waiting; stopSignalWaiter then ends the
    // thread and waits for it. Nothing when no thread runs.
    static void prepareStop();
    static void stopSignalWaiter();
};

} // namespace Util
} // namespace Kivo

#endif
