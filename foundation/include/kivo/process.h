#ifndef KIVO_PROCESS_H
#define KIVO_PROCESS_H

#include "kivo/pipe.h"
#include "kivo/process_posix.h"
#include "kivo/processhandle.h"

namespace Kivo {

// Operations on processes: the caller's id and CPU times, starting
// programs, waiting for and killing them, and asking a process built on
// this library to terminate.
//
// A program is started from its arguments, each handed over unchanged (a
// blank, a quote or an empty string stays one argument). The command is
// searched on the PATH when it holds no "/". Given pipes connect the
// child's standard streams: the child reads the input pipe and writes the
// output and error pipes (one pipe may take both); the launcher keeps the
// other ends. With an empty environment the child inherits the caller's;
// otherwise it sees exactly the given variables.
class Process : public ProcessImpl
{
public:
    using PID = PIDImpl;
    using Args = ArgsImpl;
    using Env = EnvImpl;

    static PID id();
    static void times(long& userTime, long& kernelTime);

    // Failures throw SystemException "Cannot launch process" with the command.
    static ProcessHandle launch(const std::string& command, const Args& args);
    static ProcessHandle launch(const std::string& command, const Args& args, Pipe* inPipe, Pipe* outPipe,
                                Pipe* errPipe);
    static ProcessHandle launch(const std::string& command, const Args& args, Pipe* inPipe, Pipe* outPipe,
                                Pipe* errPipe, const Env& env);
    static ProcessHandle launch(const std::string& command, const Args& args,
                                const std::string& initialDirectory);
    static ProcessHandle launch(const std::string& command, const Args& args,
                                const std::string& initialDirectory, Pipe* inPipe, Pipe* outPipe,
                                Pipe* errPipe);
    static ProcessHandle launch(const std::string& command, const Args& args,
                                const std::string& initialDirectory, Pipe* inPipe, Pipe* outPipe,
                                Pipe* errPipe, const Env& env);

    // The exit code; 128 + the signal number for a process ended by a signal.
    static int wait(const ProcessHandle& handle);
    // Ends the process at once; a later wait() reports it as killed.
    static void kill(const ProcessHandle& handle);
    // Throws NotFoundException when no process has the id, and
    // NoPermissionException when it may not be signalled.
    static void kill(PID pid);
    // Sets the named termination event of that process.
    static void requestTermination(PID pid);
};

} // namespace Kivo

#endif
