#include "kivo/process_posix.h"

#include "kivo/descriptor_posix.h"
#include "kivo/exception.h"
#include "kivo/namedevent.h"
#include "kivo/pipe.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <unistd.h>

namespace Kivo {

namespace {

// A posix_spawn attribute or file-action object, destroyed at the end of
// its scope.
template <class T, int (*init)(T*), int (*destroy)(T*)>
class SpawnObject
{
public:
    SpawnObject()
    {
        if (init(&_object) != 0)
            throw SystemException("cannot prepare process launch");
    }
    ~SpawnObject() { destroy(&_object); }
    SpawnObject(const SpawnObject&) = delete;
    SpawnObject& operator=(const SpawnObject&) = delete;

    T* get() { return &_object; }

private:
    T _object;
};

using SpawnFileActions = SpawnObject<posix_spawn_file_actions_t, posix_spawn_file_actions_init,
                                     posix_spawn_file_actions_destroy>;
using SpawnAttributes = SpawnObject<posix_spawnattr_t, posix_spawnattr_init, posix_spawnattr_destroy>;

// The ends a launch hands to the child are closed in the caller on every
// way out, so the child's exit ends the data stream for the reader.
class ChildEndsCloser
{
public:
    ChildEndsCloser(Pipe* inPipe, Pipe* outPipe, Pipe* errPipe) : _in(inPipe), _out(outPipe), _err(errPipe) {}
    ~ChildEndsCloser()
    {
        if (_in)
            _in->close(Pipe::CLOSE_READ_END);
        if (_out)
            _out->close(Pipe::CLOSE_WRITE_END);
        if (_err)
            _err->close(Pipe::CLOSE_WRITE_END);
    }
    ChildEndsCloser(const ChildEndsCloser&) = delete;
    ChildEndsCloser& operator=(const ChildEndsCloser&) = delete;

private:
    Pipe* _in;
    Pipe* _out;
    Pipe* _err;
};

std::vector<char*> pointersTo(std::vector<std::string>& strings)
{
    std::vector<char*> pointers;
    pointers.reserve(strings.size() + 1);
    for (std::string& s : strings)
        pointers.push_back(&s[0]);
    pointers.push_back(nullptr);
    return pointers;
}

// A relative path to the program is taken from the caller's directory, as
// when no working directory is given, not from the child's.
std::string programPath(const std::string& command, const std::string& initialDirectory)
{
    if (initialDirectory.empty() || command.empty() || command[0] == '/' ||
        command.find('/') == std::string::npos)
        return command;
    char buffer[PATH_MAX];
    if (!getcwd(buffer, sizeof(buffer)))
        return command;
    return std::string(buffer) + "/" + command;
}

} // namespace

ProcessImpl::PIDImpl ProcessImpl::idImpl()
{
    return static_cast<PIDImpl>(getpid());
}

void ProcessImpl::timesImpl(long& userTime, long& kernelTime)
{
    struct rusage usage;
    if (getrusage(RUSAGE_SELF, &usage) == 0)
    {
        userTime = static_cast<long>(usage.ru_utime.tv_sec);
        kernelTime = static_cast<long>(usage.ru_stime.tv_sec);
    }
    else
    {
        userTime = -1;
        kernelTime = -1;
    }
}

ProcessHandleImpl* ProcessImpl::launchImpl(const std::string& command, const ArgsImpl& args,
                                           const std::string& initialDirectory, Pipe* inPipe, Pipe* outPipe,
                                           Pipe* errPipe, const EnvImpl& env)
{
    ChildEndsCloser closer(inPipe, outPipe, errPipe);

    std::vector<std::string> argStrings;
    argStrings.reserve(args.size() + 1);
    argStrings.push_back(command);
    argStrings.insert(argStrings.end(), args.begin(), args.end());
    std::vector<char*> argv = pointersTo(argStrings);

    std::vector<std::string> envStrings;
    for (const auto& entry : env)
        envStrings.push_back(entry.first + "=" + entry.second);
    std::vector<char*> envp = pointersTo(envStrings);

    SpawnFileActions actions;
    PosixDescriptor copies[3]; // descriptors moved out of the standard range
    const int childFds[3] = {inPipe ? inPipe->readHandle() : -1, outPipe ? outPipe->writeHandle() : -1,
                             errPipe ? errPipe->writeHandle() : -1};
    const bool given[3] = {inPipe != nullptr, outPipe != nullptr, errPipe != nullptr};
    for (int target = 0; target < 3; ++target)
    {
        if (!given[target])
            continue;
        int fd = childFds[target];
        // A descriptor in the standard range is moved above it first: it
        // could be overwritten by an earlier duplication, and one duplicated
        // onto itself would keep its close-on-exec flag.
        if (fd >= 0 && fd <= 2)
        {
            copies[target].reset(fcntl(fd, F_DUPFD_CLOEXEC, 3));
            fd = copies[target].get();
            if (fd < 0)
                throw SystemException("Cannot launch process", command);
        }
        if (posix_spawn_file_actions_adddup2(actions.get(), fd, target) != 0)
            throw SystemException("Cannot launch process", command);
    }
    if (!initialDirectory.empty() &&
        posix_spawn_file_actions_addchdir_np(actions.get(), initialDirectory.c_str()) != 0)
        throw SystemException("Cannot launch process", command);

    // The child starts with no signal blocked (the caller may block the
    // termination signals to await them on one thread) and with SIGPIPE at
    // its default, which this process may ignore.
    SpawnAttributes attributes;
    sigset_t noSignals;
    sigemptyset(&noSignals);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    if (posix_spawnattr_setflags(attributes.get(), POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF) != 0 ||
        posix_spawnattr_setsigmask(attributes.get(), &noSignals) != 0 ||
        posix_spawnattr_setsigdefault(attributes.get(), &defaults) != 0)
        throw SystemException("Cannot launch process", command);

    const std::string program = programPath(command, initialDirectory);
    pid_t pid;
    int rc = posix_spawnp(&pid, program.c_str(), actions.get(), attributes.get(), argv.data(),
                          env.empty() ? environ : envp.data());
    if (rc != 0)
        throw SystemException("Cannot launch process", command);
    return new ProcessHandleImpl(static_cast<PIDImpl>(pid));
}

void ProcessImpl::killImpl(ProcessHandleImpl& handle)
{
    handle.kill();
}

void ProcessImpl::killImpl(PIDImpl pid)
{
    // 0 and values beyond the positive range are no process id: passed on,
    // they would signal a process group or every process.
    if (pid == 0 || pid > static_cast<PIDImpl>(INT_MAX))
        throw NotFoundException("cannot kill process");
    if (::kill(static_cast<pid_t>(pid), SIGKILL) != 0)
    {
        switch (errno)
        {
        case ESRCH:
            throw NotFoundException("cannot kill process");
        case EPERM:
            throw NoPermissionException("cannot kill process");
        default:
            throw SystemException("cannot kill process");
        }
    }
}

void ProcessImpl::requestTerminationImpl(PIDImpl pid)
{
    NamedEvent event(terminationEventName(pid));
    event.set();
}

std::string ProcessImpl::terminationEventName(PIDImpl pid)
{
    char buffer[16];
    std::snprintf(buffer, sizeof(buffer), "%08X", static_cast<unsigned>(pid));
    return std::string("KIVOTRM") + buffer;
}

} // namespace Kivo
