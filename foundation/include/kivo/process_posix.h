#ifndef KIVO_PROCESS_POSIX_H
#define KIVO_PROCESS_POSIX_H

#include "kivo/mutex.h"
#include "kivo/refcountedobject.h"

#include <map>
#include <string>
#include <vector>

namespace Kivo {

class Pipe;

// A started child process. The child stays unreaped until it has been
// waited for, so its id cannot pass to another process while this object
// can still signal it. A child still running when the last reference goes
// is reaped in the background, so no zombie remains.
class ProcessHandleImpl : public RefCountedObject
{
public:
    using PID = UInt32;

    explicit ProcessHandleImpl(PID pid);

    PID id() const { return _pid; }
    // The exit code; a child ended by a signal gives 128 + the signal number.
    // Waiting again returns the same code at once.
    int wait();
    // Ends the process at once; nothing happens when it was already reaped.
    void kill();

protected:
    ~ProcessHandleImpl() override;

private:
    PID _pid;
    FastMutex _waitMutex;  // one waiter at a time blocks in the system
    FastMutex _stateMutex; // guards the reaped state against kill()
    bool _reaped;
    int _exitCode;
};

// The platform part of Process. Programs are started from an argument
// vector, never through a shell, so every argument arrives unchanged.
class ProcessImpl
{
public:
    using PIDImpl = ProcessHandleImpl::PID;
    using ArgsImpl = std::vector<std::string>;
    using EnvImpl = std::map<std::string, std::string>;

    static PIDImpl idImpl();
    // Whole seconds of CPU time of the calling process; -1 each on failure.
    static void timesImpl(long& userTime, long& kernelTime);
    // Returns a new handle holding one reference. The pipes' ends handed to
    // the child are closed in the caller, whether or not the launch worked.
    static ProcessHandleImpl* launchImpl(const std::string& command, const ArgsImpl& args,
                                         const std::string& initialDirectory, Pipe* inPipe, Pipe* outPipe,
                                         Pipe* errPipe, const EnvImpl& env);
    static void killImpl(ProcessHandleImpl& handle);
    static void killImpl(PIDImpl pid);
    static void requestTerminationImpl(PIDImpl pid);
    // "KIVOTRM" and the id as 8 upper-case hexadecimal digits.
    static std::string terminationEventName(PIDImpl pid);
};

} // namespace Kivo

#endif
