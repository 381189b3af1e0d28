#include "kivo/util/serverapplication.h"

#include "kivo/bugcheck.h"
#include "kivo/event.h"
#include "kivo/exception.h"
#include "kivo/mutex.h"
#include "kivo/namedevent.h"
#include "kivo/process.h"
#include "kivo/scopedlock.h"
#include "kivo/stringfunctions.h"
#include "kivo/unicodeconverter.h"
#include "kivo/util/optioncallback.h"
#include "kivo/util/optionexception.h"
#include "kivo/util/servicemanager_posix.h"
#include "kivo/util/winservice.h"
#include "serverapplication_posix.h"

#include <atomic>
#include <memory>

namespace Kivo
{
namespace Util
{

namespace
{

// The service protocol's values.
const UInt32 SERVICE_TYPE = 48; // own-process and share-process bits
const UInt32 ACCEPT_STOP_AND_SHUTDOWN = 5;
const UInt32 CONTROL_STOP = 1;
const UInt32 CONTROL_SHUTDOWN = 5;
const UInt32 SERVICE_SPECIFIC_ERROR = 1066;

// The console's control events.
const int CTRL_C_EVENT = 0;
const int CTRL_BREAK_EVENT = 1;
const int CTRL_CLOSE_EVENT = 2;

// How long a console request waits for the program to pick up the
// terminate event before the request ends the process, unless set.
const long DEFAULT_TERMINATION_TIMEOUT = 10000;

std::atomic<long> terminationTimeout(DEFAULT_TERMINATION_TIMEOUT);

// What one process has once, whatever application objects come and go.
// The terminate event exists from the first application object to the end
// of the process, so a termination request made before the program waits
// for it is kept for that wait.
struct ProcessState
{
    // An event that cannot be made (its name taken by another user, say)
    // does not end the process here: run() reports it and exits.
    ProcessState() : terminated(true)
    {
        try
        {
            pTerminate.reset(new Kivo::NamedEvent(Kivo::Process::terminationEventName(Kivo::Process::id())));
        }
        catch (const Kivo::Exception& exc)
        {
            pTerminateFailure.reset(exc.clone());
        }
    }
    // The thread awaiting the signals uses everything here: it goes first.
    // A request still waiting for the program to pick it up is released:
    // the program has ended its work and is leaving with its exit code.
    ~ProcessState()
    {
        ServerApplicationImpl::prepareStop();
        terminated.set();
        ServerApplicationImpl::stopSignalWaiter();
    }

    std::unique_ptr<Kivo::NamedEvent> pTerminate;
    // Why there is no terminate event.
    std::unique_ptr<Kivo::Exception> pTerminateFailure;
    Kivo::Event terminated;
    // The status record is written by the service and by the signal thread.
    Kivo::FastMutex statusMutex;
    ServiceManager::Status serviceStatus;
    // The service the control handler is registered for; empty before.
    std::string serviceStatusHandle;
    std::atomic<bool> consoleHandlerInstalled{false};
};

ProcessState& processState()
{
    static ProcessState state;
    return state;
}

// Changes the status under the lock and reports the whole record, so the
// reports of the two threads never interleave.
template <class Change> void reportServiceStatus(Change change)
{
    ProcessState& state = processState();
    Kivo::FastMutex::ScopedLock lock(state.statusMutex);
    change(state.serviceStatus);
    if (!state.serviceStatusHandle.empty())
        ServiceManager::reportStatus(state.serviceStatusHandle, state.serviceStatus);
}

} // namespace

ServerApplication::ServerApplication() : _action(SRV_RUN)
{
    ProcessState& state = processState();
    {
        Kivo::FastMutex::ScopedLock lock(state.statusMutex);
        state.serviceStatus = ServiceManager::Status{0, 0, 0, 0, 0, 0, 0};
    }
    ServerApplicationImpl::startSignalWaiter(&ServerApplication::handleTerminationRequest);
}

ServerApplication::~ServerApplication() = default;

int ServerApplication::run(int argc, char* argv[])
{
    return run(std::vector<std::string>(argv, argv + (argc > 0 ? argc : 0)));
}

int ServerApplication::run(int argc, wchar_t* argv[])
{
    std::vector<std::string> args;
    for (int i = 0; i < argc; ++i)
    {
        std::string arg;
        Kivo::UnicodeConverter::toUTF8(argv[i], arg);
        args.push_back(arg);
    }
    return run(args);
}

int ServerApplication::run(const std::vector<std::string>& args)
{
    if (!hasConsole() && isService(args))
        return EXIT_OK;
    // A command line or settings the program cannot take end it with
    // EXIT_CONFIG, as they do a plain application; what fails around them
    // (no terminate event, a registration refused) with EXIT_SOFTWARE.
    int failureCode = EXIT_SOFTWARE;
    try
    {
        // Without its terminate event the program could not be asked to
        // end: it does not start.
        if (const Kivo::Exception* pFailure = processState().pTerminateFailure.get())
            pFailure->rethrow();
        failureCode = EXIT_CONFIG;
        init(args);
        failureCode = EXIT_SOFTWARE;
        switch (_action)
        {
        case SRV_REGISTER:
            registerService();
            return EXIT_OK;
        case SRV_UNREGISTER:
            unregisterService();
            return EXIT_OK;
        default:
            return run();
        }
    }
    catch (const Kivo::Exception& exc)
    {
        logger().log(exc);
        return failureCode;
    }
}

int ServerApplication::run()
{
    return Application::run();
}

void ServerApplication::waitForTermination()
{
    ProcessState& state = processState();
    state.consoleHandlerInstalled = true;
    if (!state.pTerminate)
        state.pTerminateFailure->rethrow();
    state.pTerminate->wait();
    state.terminated.set();
}

void ServerApplication::terminate()
{
    ProcessState& state = processState();
    if (state.pTerminate)
        state.pTerminate->set();
}

bool ServerApplication::isInteractive() const
{
    const bool runsInBackground = config().getBool("application.runAsDaemon", false) ||
                                  config().getBool("application.runAsService", false);
    return !runsInBackground;
}

void ServerApplication::defineOptions(OptionSet& options)
{
    Application::defineOptions(options);
    using Callback = OptionCallback<ServerApplication>;
    // On this platform the service options work on the library's own
    // service registry, not on the system's service manager: the help says
    // so, so that nobody looks for a system unit that was never made.
    options.addOption(Option("registerService", "",
                             "Register the application as a service in the Kivo service registry "
                             "($KIVO_REGISTRY_ROOT, else ~/.config/kivo/registry), from which the "
                             "service layer starts and stops it; no system (init or systemd) service "
                             "is made.")
                          .callback(Callback(this, &ServerApplication::handleRegisterService)));
    options.addOption(
        Option("unregisterService", "", "Remove the application's service from the Kivo service registry.")
            .callback(Callback(this, &ServerApplication::handleUnregisterService)));
    options.addOption(
        Option("displayName", "", "Specify a display name for the service (only with /registerService).")
            .argument("name")
            .callback(Callback(this, &ServerApplication::handleDisplayName)));
    options.addOption(
        Option("description", "", "Specify a description for the service (only with /registerService).")
            .argument("text")
            .callback(Callback(this, &ServerApplication::handleDescription)));
    options.addOption(
        Option("startup", "", "Specify the startup mode for the service (only with /registerService).")
            .argument("automatic|manual")
            .callback(Callback(this, &ServerApplication::handleStartup)));
}

bool ServerApplication::hasConsole()
{
    return ServerApplicationImpl::hasConsole();
}

bool ServerApplication::isService(const std::vector<std::string>& args)
{
    const std::string serviceName = ServiceManager::takeServiceName();
    if (serviceName.empty())
        return false;
    // The service's arguments: its name in place of the program path, then
    // the arguments of its command line.
    std::vector<std::string> serviceArgs{serviceName};
    if (!args.empty())
        serviceArgs.insert(serviceArgs.end(), args.begin() + 1, args.end());
    serviceMain(serviceName, serviceArgs);
    return true;
}

void ServerApplication::serviceMain(const std::string& serviceName, const std::vector<std::string>& args)
{
    config().setBool("application.runAsService", true);

    // The control handler is the signal thread; it reports for a service
    // the manager knows. Without one, no status can be reported at all.
    if (!ServiceManager::exists(serviceName))
    {
        logger().log(Kivo::SystemException("cannot register service control handler", serviceName));
        return;
    }
    {
        ProcessState& state = processState();
        Kivo::FastMutex::ScopedLock lock(state.statusMutex);
        state.serviceStatusHandle = serviceName;
    }
    reportServiceStatus(
        [](ServiceManager::Status& status)
        {
            status.serviceType = SERVICE_TYPE;
            status.currentState = ServiceManager::STATE_START_PENDING;
            status.controlsAccepted = ACCEPT_STOP_AND_SHUTDOWN;
            status.win32ExitCode = 0;
            status.serviceSpecificExitCode = 0;
            status.checkPoint = 0;
            status.waitHint = 0;
        });

    UInt32 win32ExitCode = 0;
    UInt32 serviceExitCode = 0;
    try
    {
        init(args);
        reportServiceStatus([](ServiceManager::Status& status)
                            { status.currentState = ServiceManager::STATE_RUNNING; });
        const int rc = run();
        win32ExitCode = rc ? SERVICE_SPECIFIC_ERROR : 0;
        serviceExitCode = UInt32(rc);
    }
    catch (const Kivo::Exception& exc)
    {
        logger().log(exc);
        win32ExitCode = SERVICE_SPECIFIC_ERROR;
        serviceExitCode = EXIT_CONFIG;
    }
    catch (...)
    {
        logger().error("fatal error - aborting");
        win32ExitCode = SERVICE_SPECIFIC_ERROR;
        serviceExitCode = EXIT_SOFTWARE;
    }
    reportServiceStatus(
        [&](ServiceManager::Status& status)
        {
            status.win32ExitCode = win32ExitCode;
            status.serviceSpecificExitCode = serviceExitCode;
            status.currentState = ServiceManager::STATE_STOPPED;
        });
}

void ServerApplication::registerService()
{
    const std::string name = config().getString("application.baseName");
    const std::string path = config().getString("application.path");
    WinService service(name);
    if (_displayName.empty())
        service.registerService(path);
    else
        service.registerService(path, _displayName);
    if (_startup == "auto")
        service.setStartup(WinService::STARTUP_AUTOMATIC);
    else if (_startup == "manual")
        service.setStartup(WinService::STARTUP_MANUAL);
    if (!_description.empty())
        service.setDescription(_description);
    logger().information("The application has been successfully registered as a service.");
}

void ServerApplication::unregisterService()
{
    WinService service(config().getString("application.baseName"));
    service.unregisterService();
    logger().information("The service has been successfully unregistered.");
}

void ServerApplication::handleRegisterService(const std::string&, const std::string&)
{
    _action = SRV_REGISTER;
}

void ServerApplication::handleUnregisterService(const std::string&, const std::string&)
{
    _action = SRV_UNREGISTER;
}

void ServerApplication::handleDisplayName(const std::string&, const std::string& value)
{
    _displayName = value;
}

void ServerApplication::handleDescription(const std::string&, const std::string& value)
{
    _description = value;
}

void ServerApplication::handleStartup(const std::string&, const std::string& value)
{
    if (value.size() >= 4 && Kivo::icompare(value.substr(0, 4), std::string("auto")) == 0)
        _startup = "auto";
    else if (Kivo::icompare(value, std::string("manual")) == 0)
        _startup = "manual";
    else
        throw InvalidArgumentException("argument to startup option must be 'auto[matic]' or 'manual'");
}

bool ServerApplication::handleTerminationRequest(int request)
{
    bool isService = false;
    {
        ProcessState& state = processState();
        Kivo::FastMutex::ScopedLock lock(state.statusMutex);
        isService = !state.serviceStatusHandle.empty();
    }
    // A service has no console: every request is a control of the manager.
    if (isService)
    {
        serviceControlHandler(request == ServerApplicationImpl::REQUEST_STOP ? CONTROL_STOP
                                                                             : CONTROL_SHUTDOWN);
        return true;
    }
    if (!processState().consoleHandlerInstalled)
        return false;
    switch (request)
    {
    case ServerApplicationImpl::REQUEST_INTERRUPT:
        return consoleCtrlHandler(CTRL_C_EVENT);
    case ServerApplicationImpl::REQUEST_BREAK:
        return consoleCtrlHandler(CTRL_BREAK_EVENT);
    default:
        return consoleCtrlHandler(CTRL_CLOSE_EVENT);
    }
}

void ServerApplication::serviceControlHandler(UInt32 control)
{
    reportServiceStatus(
        [control](ServiceManager::Status& status)
        {
            // A control that arrives after the service has stopped must not
            // bring a stopped service back to stopping.
            if ((control == CONTROL_STOP || control == CONTROL_SHUTDOWN) &&
                status.currentState != ServiceManager::STATE_STOPPED)
            {
                terminate();
                status.currentState = ServiceManager::STATE_STOP_PENDING;
            }
        });
}

void ServerApplication::setTerminationTimeout(long milliseconds)
{
    KIVO_ASSERT(milliseconds >= 0);
    terminationTimeout = milliseconds;
}

long ServerApplication::getTerminationTimeout()
{
    return terminationTimeout.load();
}

bool ServerApplication::consoleCtrlHandler(int ctrlType)
{
    switch (ctrlType)
    {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
        terminate();
        return processState().terminated.tryWait(terminationTimeout.load());
    default:
        return false;
    }
}

} // namespace Util
} // namespace Kivo
