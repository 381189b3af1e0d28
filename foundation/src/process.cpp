/*
 * Forwards process control to the platform functions. The shorter launch overloads fill in
 * defaults and end in the longest one, which wraps the new child in a ProcessHandle. An empty
 * directory leaves the child in the caller's, a null pipe leaves that stream alone, and an empty
 * environment passes on the caller's.
 */
#include "kivo/process.h"

#include "kivo/bugcheck.h"

namespace Kivo {

Process::PID Process::id()
{
    return idImpl();
}

void Process::times(long& userTime, long& kernelTime)
{
    timesImpl(userTime, kernelTime);
}

ProcessHandle Process::launch(const std::string& command, const Args& args)
{
    return launch(command, args, std::string(), nullptr, nullptr, nullptr, Env());
}

ProcessHandle Process::launch(const std::string& command, const Args& args, Pipe* inPipe, Pipe* outPipe,
                              Pipe* errPipe)
{
    return launch(command, args, std::string(), inPipe, outPipe, errPipe, Env());
}

ProcessHandle Process::launch(const std::string& command, const Args& args, Pipe* inPipe, Pipe* outPipe,
                              Pipe* errPipe, const Env& env)
{
    return launch(command, args, std::string(), inPipe, outPipe, errPipe, env);
}

ProcessHandle Process::launch(const std::string& command, const Args& args,
                              const std::string& initialDirectory)
{
    return launch(command, args, initialDirectory, nullptr, nullptr, nullptr, Env());
}

ProcessHandle Process::launch(const std::string& command, const Args& args,
                              const std::string& initialDirectory, Pipe* inPipe, Pipe* outPipe, Pipe* errPipe)
{
    return launch(command, args, initialDirectory, inPipe, outPipe, errPipe, Env());
}

ProcessHandle Process::launch(const std::string& command, const Args& args,
                              const std::string& initialDirectory, Pipe* inPipe, Pipe* outPipe, Pipe* errPipe,
                              const Env& env)
{
    // Output and error may share one pipe, but input may not: the child would read back its own
    // output, and both pipe ends would be closed in the caller.
    KIVO_ASSERT(inPipe == 0 || (inPipe != outPipe && inPipe != errPipe));
    return ProcessHandle(launchImpl(command, args, initialDirectory, inPipe, outPipe, errPipe, env));
}

int Process::wait(const ProcessHandle& handle)
{
    return handle.wait();
}

void Process::kill(const ProcessHandle& handle)
{
    killImpl(*const_cast<ProcessHandleImpl*>(handle._pImpl.get()));
}

// Signals whichever process holds this number now; the handle overload skips a child already
// reaped.
void Process::kill(PID pid)
{
    killImpl(pid);
}

// Sends no signal but sets a named event: id 4660 gives KIVOTRM00001234.
void Process::requestTermination(PID pid)
{
    requestTerminationImpl(pid);
}

} // namespace Kivo
