/*
 * Keeps services as registry entries, starts them as detached processes and stops them with a
 * signal. Configuration sits under the services key of the local machine root, while the live
 * status is one text value in a hive of its own, tied to a process by id and start time.
 * startService launches the program and records it as start pending; the new process learns its
 * name from the environment and from then on reports for itself through reportStatus. Changes of
 * status records are made under StatusLock, whereas queryStatus reads without it.
 */
#include "kivo/util/servicemanager_posix.h"

#include "kivo/exception.h"
#include "kivo/util/registrystore_posix.h"
#include "kivo/util/winregistrykey.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace Kivo
{
namespace Util
{

namespace
{

const std::string SERVICES_KEY = "SYSTEM\\CurrentControlSet\\Services\\";
// Kept apart from the configuration, so a status can outlive a deleted registration; it also names
// the guard file of StatusLock.
const std::string STATUS_HIVE = "ServiceStatus";
const char* const NAME_VARIABLE = "KIVO_SERVICE_NAME";
const char* const ROOT_VARIABLE = "KIVO_REGISTRY_ROOT";
const std::size_t MAX_SERVICE_NAME = 256;

// The name becomes a single component of a key path, so separators and the dot names are refused:
// "a/b" would address a key nested below "a".
bool isValidServiceName(const std::string& name)
{
    return !name.empty() && RegistryStore::nameLength(name) <= MAX_SERVICE_NAME &&
           name.find_first_of("/\\") == std::string::npos && name != "." && name != ".." &&
           RegistryStore::isValidKeyPath(name);
}

// The status record as the manager keeps it: the platform's seven words and
// the process they belong to (its id and its start time since boot, which
// tells it apart from a later process with the same id).
struct Record
{
    ServiceManager::Status status;
    long pid = 0;
    // 0 means that no live process was found, and isAlive then answers false.
    unsigned long long startTime = 0;
};

// The start time of a live process, 0 when there is none (or only a zombie).
unsigned long long processStartTime(long pid)
{
    if (pid <= 0)
        return 0;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    std::getline(stat, text);
    // The command name in parentheses may hold blanks; the fields after it
    // are the state (field 3) and, as field 22, the start time.
    const std::string::size_type close = text.rfind(')');
    // Also the way out for a process that has gone: its file does not open, the text stays empty
    // and no parenthesis is found.
    if (close == std::string::npos)
        return 0;
    std::istringstream fields(text.substr(close + 1));
    std::string field, state;
    fields >> state;
    // A zombie still has its entry and start time, so without this test a service that has ended
    // but is not yet reaped would count as alive.
    if (state == "Z" || state == "X")
        return 0;
    // The state was field 3, so this skips the 18 fields 4 to 21 and leaves the stream before
    // field 22. If the line is too short, the start time stays 0.
    for (int i = 4; i < 22 && fields >> field; ++i)
    {
    }
    unsigned long long start = 0;
    fields >> start;
    return start;
}

bool isAlive(const Record& record)
{
    // Without the first test, a record with start time 0 would match a process that has gone,
    // because processStartTime answers 0 for that too.
    return record.startTime != 0 && processStartTime(record.pid) == record.startTime;
}

// False for a missing key, a missing value or text that does not hold nine numbers. The record may
// be partly filled then, so it must not be used.
bool readRecord(const std::string& name, Record& record)
{
    RegistryStore::Key key;
    std::string text;
    if (RegistryStore::openKey(STATUS_HIVE, name, false, false, key) != RegistryStore::RESULT_OK ||
        RegistryStore::queryValue(key, "Status", nullptr, &text) != RegistryStore::RESULT_OK)
        return false;
    std::istringstream in(text);
    ServiceManager::Status& s = record.status;
    in >> s.serviceType >> s.currentState >> s.controlsAccepted >> s.win32ExitCode >>
        s.serviceSpecificExitCode >> s.checkPoint >> s.waitHint >> record.pid >> record.startTime;
    return !in.fail();
}

// Writes the nine numbers in the order in which readRecord takes them; a change of order or count
// has to be made in both. Callers hold the StatusLock.
ServiceManager::Result writeRecord(const std::string& name, const Record& record)
{
    const ServiceManager::Status& s = record.status;
    std::ostringstream out;
    out << s.serviceType << ' ' << s.currentState << ' ' << s.controlsAccepted << ' ' << s.win32ExitCode
        << ' ' << s.serviceSpecificExitCode << ' ' << s.checkPoint << ' ' << s.waitHint << ' ' << record.pid
        << ' ' << record.startTime;
    RegistryStore::Key key;
    if (RegistryStore::openKey(STATUS_HIVE, name, true, true, key) != RegistryStore::RESULT_OK ||
        RegistryStore::setValue(key, "Status", RegistryStore::TYPE_STRING, out.str()) !=
            RegistryStore::RESULT_OK)
        return ServiceManager::RESULT_FAILED;
    return ServiceManager::RESULT_OK;
}

// The current status: the record, or stopped when there is none or its
// process has gone without saying so.
ServiceManager::Status currentStatus(const std::string& name, Record& record)
{
    // Callers compare the result with STATE_STOPPED, so a default-made status has to read as
    // stopped.
    if (!readRecord(name, record))
        record = Record();
    else if (record.status.currentState != ServiceManager::STATE_STOPPED && !isAlive(record))
    {
        // A service writes its final status before it exits, possibly just
        // after the record above was read: read again now that it has gone.
        Record final;
        if (readRecord(name, final) && final.status.currentState == ServiceManager::STATE_STOPPED)
        {
            record = final;
            return record.status;
        }
        // Corrects only the caller's copy: the stored record still names the old state, and each
        // later query works this out again.
        record.status.currentState = ServiceManager::STATE_STOPPED;
        record.status.controlsAccepted = 0;
        record.status.win32ExitCode = ServiceManager::PROCESS_ABORTED;
    }
    return record.status;
}

// Serialises the changes of status records between threads and processes,
// so that a check and the change it leads to are one step.
class StatusLock
{
public:
    // Each object opens the guard file itself, so the lock also works between threads of one
    // process. For the same reason a thread must not make a second StatusLock while it holds one:
    // it would wait for itself. O_CLOEXEC matters because startService forks under the lock; a
    // service that kept the descriptor would keep the lock, and its own first report would block.
    StatusLock()
        : _fd(!ServiceManager::isAvailable()
                  ? -1
                  : ::open((RegistryStore::getRootDirectory() + "/" + STATUS_HIVE + ".guard").c_str(),
                           O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600))
    {
        while (_fd >= 0 && ::flock(_fd, LOCK_EX) != 0 && errno == EINTR)
        {
        }
    }
    ~StatusLock()
    {
        if (_fd >= 0)
            ::close(_fd);
    }
    StatusLock(const StatusLock&) = delete;
    StatusLock& operator=(const StatusLock&) = delete;
    bool locked() const { return _fd >= 0; }

private:
    int _fd;
};

// The program and arguments of an image path (see the class comment).
bool splitImagePath(const std::string& imagePath, std::vector<std::string>& args)
{
    args.clear();
    // Without a leading quote the whole text is the program, blanks included: /opt/my app/run -x
    // names one file. Arguments need the quoted form.
    if (imagePath.empty() || imagePath[0] != '"')
    {
        args.push_back(imagePath);
    }
    else
    {
        std::string arg;
        bool inArg = false, quoted = false;
        for (std::string::size_type i = 0; i < imagePath.size(); ++i)
        {
            const char c = imagePath[i];
            // A backslash escapes only a quote and is an ordinary character elsewhere. "/opt/a b"
            // --t=\"x\" gives the two arguments /opt/a b and --t="x".
            if (c == '\\' && i + 1 < imagePath.size() && imagePath[i + 1] == '"')
            {
                arg += '"';
                inArg = true;
                ++i;
            }
            else if (c == '"')
            {
                // A quote switches the mode without ending the argument, so "a b"c is one
                // argument. Setting inArg lets an empty pair of quotes yield an empty argument.
                quoted = !quoted;
                inArg = true;
            }
            else if ((c == ' ' || c == '\t') && !quoted)
            {
                if (inArg)
                    args.push_back(arg);
                arg.clear();
                inArg = false;
            }
            else
            {
                arg += c;
                inArg = true;
            }
        }
        if (quoted)
            return false;
        if (inArg)
            args.push_back(arg);
    }
    // The path must be absolute: the child changes to the root directory before execve, which does
    // not search PATH.
    return !args.empty() && !args[0].empty() && args[0][0] == '/';
}

// Sent through the pipe by two processes, the intermediate child and the service. It is far below
// the size up to which pipe writes are atomic, so messages never mix, but they may arrive in
// either order.
struct SpawnMessage
{
    int kind; // 1: the service's process id; 2: exec failed with errno
    int value;
};

void writeMessage(int fd, int kind, int value)
{
    SpawnMessage message{kind, value};
    while (::write(fd, &message, sizeof(message)) < 0 && errno == EINTR)
    {
    }
}

// Starts the program detached: an intermediate child makes a new session,
// forks the service process and exits at once, so the service is nobody's
// child here and leaves no zombie. Returns the service's process id, or 0.
long spawnDetached(const std::vector<std::string>& args, const std::vector<std::string>& env)
{
    // Everything the children need is prepared before forking: after fork
    // only async-signal-safe calls follow.
    std::vector<char*> argv, envp;
    // The arrays point into the strings of args and env, which must stay unchanged until the
    // children have been forked.
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (const std::string& e : env)
        envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);

    int fds[2];
    // With O_CLOEXEC a successful exec closes the service's end of the pipe without a word, so end
    // of file with no failure message means that the program was started.
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return 0;
    const pid_t child = ::fork();
    if (child == 0)
    {
        ::close(fds[0]);
        ::setsid();
        // As the child of a session leader, the service leads no session itself and cannot acquire
        // a controlling terminal by opening one.
        const pid_t service = ::fork();
        if (service != 0)
        {
            // If this second fork failed, nothing is sent: the reader finds the pipe at its end,
            // keeps pid 0 and reports a failure.
            if (service > 0)
                writeMessage(fds[1], 1, int(service));
            ::_exit(0);
        }
        // Standard output on the null device is also what ServerApplication tests, through
        // hasConsole, before it looks for a service name.
        const int null = ::open("/dev/null", O_RDWR);
        if (null >= 0)
        {
            ::dup2(null, 0);
            ::dup2(null, 1);
            ::dup2(null, 2);
            // When the standard streams were closed, open may have returned 0, 1 or 2 itself;
            // closing that would undo the redirection.
            if (null > 2)
                ::close(null);
        }
        if (::chdir("/") != 0)
            ::_exit(127);
        // The signal mask and ignored signals survive exec. A caller that blocks SIGTERM, as a
        // ServerApplication does, would otherwise start services that controlService cannot stop.
        sigset_t none;
        ::sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        ::signal(SIGPIPE, SIG_DFL);
        ::execve(argv[0], argv.data(), envp.data());
        writeMessage(fds[1], 2, errno);
        ::_exit(127);
    }
    ::close(fds[1]);
    if (child < 0)
    {
        ::close(fds[0]);
        return 0;
    }
    long pid = 0;
    bool failed = false;
    SpawnMessage message;
    // Reads to the end of file, not just to the first message, since an exec failure may follow
    // the process id. The end comes once the intermediate child has exited and the service has
    // passed exec or exited; it needs the write end closed here as well.
    for (;;)
    {
        const ssize_t n = ::read(fds[0], &message, sizeof(message));
        if (n < 0 && errno == EINTR)
            continue;
        if (n != ssize_t(sizeof(message)))
            break;
        if (message.kind == 1)
            pid = message.value;
        else
            failed = true;
    }
    ::close(fds[0]);
    int status;
    // Reaps the intermediate child, which exits right after its fork; the service itself is not
    // waited for.
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR)
    {
    }
    return failed ? 0 : pid;
}

// Copies this process's environment, but replaces both variables instead of adding second entries,
// as getenv could find the inherited ones first. The comparison includes the equals sign, so a
// longer name with the same beginning is kept.
std::vector<std::string> serviceEnvironment(const std::string& name)
{
    std::vector<std::string> env;
    const std::string nameVar = std::string(NAME_VARIABLE) + "=";
    const std::string rootVar = std::string(ROOT_VARIABLE) + "=";
    for (char** p = environ; p && *p; ++p)
    {
        const std::string entry(*p);
        if (entry.compare(0, nameVar.size(), nameVar) != 0 && entry.compare(0, rootVar.size(), rootVar) != 0)
            env.push_back(entry);
    }
    env.push_back(nameVar + name);
    // Makes the service report its status to the registry it was started from.
    env.push_back(rootVar + RegistryStore::getRootDirectory());
    return env;
}

} // namespace

bool ServiceManager::isAvailable()
{
    RegistryStore::Key key;
    return RegistryStore::openKey(RegistryStore::ROOT_LOCAL_MACHINE, "", false, false, key) ==
           RegistryStore::RESULT_OK;
}

ServiceManager::Result ServiceManager::createService(const std::string& name, const std::string& displayName,
                                                     UInt32 serviceType, UInt32 startType,
                                                     UInt32 errorControl, const std::string& path)
{
    if (!isValidServiceName(name))
        return RESULT_INVALID_NAME;
    if (startType > START_DISABLED || path.empty())
        return RESULT_INVALID_PARAMETER;
    if (exists(name))
        return RESULT_EXISTS;
    // If a write fails midway, the values made so far remain, but without Type the service does
    // not exist for the other methods, and a repeated call writes over them.
    try
    {
        WinRegistryKey key(RegistryStore::ROOT_LOCAL_MACHINE, SERVICES_KEY + name);
        key.setString("DisplayName", displayName.empty() ? name : displayName);
        key.setExpandableString("ImagePath", path);
        key.setInt("Start", int(startType));
        key.setInt("ErrorControl", int(errorControl));
        // Written last: a service is registered once its type is there.
        key.setInt("Type", int(serviceType));
        return RESULT_OK;
    }
    catch (const Exception&)
    {
        return RESULT_FAILED;
    }
}

bool ServiceManager::exists(const std::string& name)
{
    if (!isValidServiceName(name))
        return false;
    WinRegistryKey key(RegistryStore::ROOT_LOCAL_MACHINE, SERVICES_KEY + name, true);
    return key.exists("Type") && key.exists("ImagePath");
}

ServiceManager::Result ServiceManager::deleteService(const std::string& name)
{
    if (!exists(name))
        return RESULT_NOT_FOUND;
    try
    {
        // The configuration goes first, so the name can no longer be started or controlled while
        // the status is dealt with.
        WinRegistryKey(RegistryStore::ROOT_LOCAL_MACHINE, SERVICES_KEY + name).deleteKey();
    }
    catch (const Exception&)
    {
        return RESULT_FAILED;
    }
    StatusLock lock;
    Record record;
    // A service that still runs keeps its record. Its later reports are still accepted, since
    // reportStatus checks the form of the name and not the registration.
    if (currentStatus(name, record).currentState == STATE_STOPPED)
        RegistryStore::deleteKey(STATUS_HIVE, name);
    return RESULT_OK;
}

ServiceManager::Result ServiceManager::queryConfig(const std::string& name, Config& config)
{
    if (!exists(name))
        return RESULT_NOT_FOUND;
    try
    {
        WinRegistryKey key(RegistryStore::ROOT_LOCAL_MACHINE, SERVICES_KEY + name, true);
        // The fields are filled one by one, so after RESULT_FAILED the caller's config may hold a
        // mixture of old and new values.
        config.serviceType = UInt32(key.getInt("Type"));
        config.startType = UInt32(key.getInt("Start"));
        config.errorControl = UInt32(key.getInt("ErrorControl"));
        config.path = key.getString("ImagePath");
        config.displayName = key.getString("DisplayName");
        return RESULT_OK;
    }
    catch (const Exception&)
    {
        return RESULT_FAILED;
    }
}

ServiceManager::Result ServiceManager::changeStartType(const std::string& name, UInt32 startType)
{
    if (!exists(name))
        return RESULT_NOT_FOUND;
    // Tested before the range, so that this special value is not judged as a start type.
    if (startType == NO_CHANGE)
        return RESULT_OK;
    if (startType > START_DISABLED)
        return RESULT_INVALID_PARAMETER;
    try
    {
        WinRegistryKey(RegistryStore::ROOT_LOCAL_MACHINE, SERVICES_KEY + name)
            .setInt("Start", int(startType));
        return RESULT_OK;
    }
    catch (const Exception&)
    {
        return RESULT_FAILED;
    }
}

ServiceManager::Result ServiceManager::queryStatus(const std::string& name, Status& status)
{
    if (!exists(name))
        return RESULT_NOT_FOUND;
    Record record;
    // Read without the lock, so this is a snapshot that may be outdated as soon as it returns.
    status = currentStatus(name, record);
    return RESULT_OK;
}

ServiceManager::Result ServiceManager::startService(const std::string& name)
{
    Config config;
    const Result result = queryConfig(name, config);
    if (result != RESULT_OK)
        return result;
    if (config.startType == START_DISABLED)
        return RESULT_DISABLED;
    std::vector<std::string> args;
    // Variables are expanded before the split, so in a path in quoted form a value with blanks
    // becomes several arguments unless it stands inside quotes.
    if (!splitImagePath(RegistryStore::expandEnvironmentStrings(config.path), args))
        return RESULT_INVALID_PARAMETER;

    // Held from the check of the state to the writing of the new record; otherwise two callers
    // could both find the service stopped and start it twice.
    StatusLock lock;
    if (!lock.locked())
        return RESULT_FAILED;
    Record record;
    // Pending states count as running too: a service still stopping cannot be started again until
    // it has stopped or its process has gone.
    if (currentStatus(name, record).currentState != STATE_STOPPED)
        return RESULT_ALREADY_RUNNING;
    const long pid = spawnDetached(args, serviceEnvironment(name));
    if (pid == 0)
        return RESULT_FAILED;
    // The service reports for itself once it runs; until then it is start
    // pending. It cannot have reported yet: reporting waits for this lock.
    Record pending;
    pending.status.currentState = STATE_START_PENDING;
    pending.status.serviceType = config.serviceType;
    pending.pid = pid;
    // If the process has already ended, this is 0 and the next query reports the service as
    // stopped with PROCESS_ABORTED.
    pending.startTime = processStartTime(pid);
    return writeRecord(name, pending);
}

ServiceManager::Result ServiceManager::controlService(const std::string& name, UInt32 control)
{
    if (!exists(name))
        return RESULT_NOT_FOUND;
    if (control != CONTROL_STOP)
        return RESULT_INVALID_PARAMETER;
    StatusLock lock;
    if (!lock.locked())
        return RESULT_FAILED;
    Record record;
    const Status status = currentStatus(name, record);
    if (status.currentState == STATE_STOPPED)
        return RESULT_NOT_ACTIVE;
    // Refuses a service that is still starting, and also a second stop while the first is pending.
    if (status.currentState != STATE_RUNNING || !(status.controlsAccepted & ACCEPT_STOP))
        return RESULT_CANNOT_ACCEPT_CONTROL;
    // currentStatus has just matched the start time, so the id belongs to the service and not to a
    // later process that was given the same number.
    if (::kill(pid_t(record.pid), SIGTERM) != 0)
        return RESULT_FAILED;
    // Written under the lock that the service's own reports wait for, so its final stopped status
    // comes after this one and is not overwritten.
    record.status.currentState = STATE_STOP_PENDING;
    return writeRecord(name, record);
}

// Removes the variable as it reads it, so programs started by the service do not take themselves
// for that service. A second call returns an empty name.
std::string ServiceManager::takeServiceName()
{
    const char* value = std::getenv(NAME_VARIABLE);
    // Copied before unsetenv, after which the pointer from getenv need not be valid.
    std::string name(value ? value : "");
    ::unsetenv(NAME_VARIABLE);
    return name;
}

ServiceManager::Result ServiceManager::reportStatus(const std::string& name, const Status& status)
{
    if (!isValidServiceName(name))
        return RESULT_INVALID_NAME;
    // While startService holds the lock a new service waits here, so its first report replaces the
    // start pending record and not the other way round.
    StatusLock lock;
    if (!lock.locked())
        return RESULT_FAILED;
    Record record;
    record.status = status;
    // The record is tied to the calling process, so only the service itself may report; a report
    // made on its behalf would bind the status to the wrong process.
    record.pid = long(::getpid());
    record.startTime = processStartTime(record.pid);
    return writeRecord(name, record);
}

} // namespace Util
} // namespace Kivo
