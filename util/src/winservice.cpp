/*
 * Registers, starts, stops and configures one service, addressed by name in each ServiceManager
 * call. No service handle is held: _serviceOpen merely remembers that the service was found or
 * created. Operations that need an existing service go through requireOpen() first, directly or by
 * way of queryConfig(). The description is the exception, as it is read and written in the
 * registry through WinRegistryKey.
 */
#include "kivo/util/winservice.h"

#include "kivo/bugcheck.h"
#include "kivo/exception.h"
#include "kivo/thread.h"
#include "kivo/util/winregistrykey.h"

namespace Kivo
{
namespace Util
{

namespace
{

// Together these allow at most 30000 / 250 = 120 sleeps in start().
const long START_WAIT_STEP = 250;    // milliseconds
const long START_WAIT_LIMIT = 30000; // milliseconds

} // namespace

// Ends in a separator because the service name is appended to it directly.
const std::string WinService::REGISTRY_KEY = "SYSTEM\\CurrentControlSet\\Services\\";
const std::string WinService::REGISTRY_DESCRIPTION = "Description";

// Checks only that the manager is available. The service need not exist yet, so an object can be
// made for a name that is still to be registered.
WinService::WinService(const std::string& name) : _name(name), _managerOpen(false), _serviceOpen(false)
{
    if (!ServiceManager::isAvailable())
        throw SystemException("cannot open Service Control Manager");
    _managerOpen = true;
}

WinService::~WinService()
{
    close();
    _managerOpen = false;
}

std::string WinService::displayName() const
{
    return queryConfig().displayName;
}

std::string WinService::path() const
{
    return queryConfig().path;
}

// Forgets any earlier lookup first, so that a failed creation does not leave the service marked as
// found. A new service is set to start on demand; setStartup() changes that.
void WinService::registerService(const std::string& path, const std::string& displayName)
{
    close();
    if (ServiceManager::createService(_name, displayName, ServiceManager::OWN_PROCESS,
                                      ServiceManager::START_DEMAND, 1, path) != ServiceManager::RESULT_OK)
        throw SystemException("cannot register service", _name);
    _serviceOpen = true;
}

void WinService::registerService(const std::string& path)
{
    registerService(path, _name);
}

void WinService::unregisterService()
{
    requireOpen();
    if (ServiceManager::deleteService(_name) != ServiceManager::RESULT_OK)
        throw SystemException("cannot unregister service", _name);
}

// Reports a missing service as false, where most other methods throw.
bool WinService::isRegistered() const
{
    return open();
}

bool WinService::isRunning() const
{
    requireOpen();
    ServiceManager::Status status;
    if (!queryStatus(status))
        throw SystemException("cannot query service status", _name);
    // A service that is still starting counts as not running.
    return status.currentState == ServiceManager::STATE_RUNNING;
}

void WinService::start()
{
    requireOpen();
    if (ServiceManager::startService(_name) != ServiceManager::RESULT_OK)
        throw SystemException("cannot start service", _name);
    ServiceManager::Status status;
    long waited = 0;
    // Ends as soon as the state is no longer pending, so a service that is running at the first
    // query costs no sleep. Only the sleeps are counted, not the time spent in the queries.
    while (waited < START_WAIT_LIMIT && queryStatus(status) &&
           status.currentState == ServiceManager::STATE_START_PENDING)
    {
        Thread::sleep(START_WAIT_STEP);
        waited += START_WAIT_STEP;
    }
    // Queried afresh because the loop may have ended on a failed query or right after its last
    // sleep. Any state but running is then an error, including that of a service that stopped at
    // once.
    if (!queryStatus(status))
        throw SystemException("cannot query status of starting service", _name);
    if (status.currentState != ServiceManager::STATE_RUNNING)
        throw SystemException("service failed to start within a reasonable time", _name);
}

// Returns once the stop request is accepted; unlike start(), it does not wait for the state to
// change.
void WinService::stop()
{
    requireOpen();
    if (ServiceManager::controlService(_name, ServiceManager::CONTROL_STOP) != ServiceManager::RESULT_OK)
        throw SystemException("cannot stop service", _name);
}

void WinService::setStartup(Startup startup)
{
    requireOpen();
    UInt32 startType;
    switch (startup)
    {
    case STARTUP_AUTOMATIC:
        startType = ServiceManager::START_AUTO;
        break;
    case STARTUP_MANUAL:
        startType = ServiceManager::START_DEMAND;
        break;
    case STARTUP_DISABLED:
        startType = ServiceManager::START_DISABLED;
        break;
    default:
        startType = ServiceManager::NO_CHANGE;
        break;
    }
    if (ServiceManager::changeStartType(_name, startType) != ServiceManager::RESULT_OK)
        throw SystemException("cannot change service startup mode");
}

// Several start types fold into STARTUP_AUTOMATIC, so passing the result back to setStartup()
// would turn a boot or system start into START_AUTO.
WinService::Startup WinService::getStartup() const
{
    switch (queryConfig().startType)
    {
    case ServiceManager::START_BOOT:
    case ServiceManager::START_SYSTEM:
    case ServiceManager::START_AUTO:
        return STARTUP_AUTOMATIC;
    case ServiceManager::START_DEMAND:
        return STARTUP_MANUAL;
    case ServiceManager::START_DISABLED:
        return STARTUP_DISABLED;
    default:
        KIVO_BREAK();
        return STARTUP_MANUAL;
    }
}

void WinService::setDescription(const std::string& description)
{
    // Opened as writable, unlike in getDescription(). The service itself is not looked up here.
    WinRegistryKey key(RegistryStore::ROOT_LOCAL_MACHINE, REGISTRY_KEY + _name, false, 0);
    key.setString(REGISTRY_DESCRIPTION, description);
}

// A service without a description raises NotFoundException from the registry key instead of giving
// an empty string.
std::string WinService::getDescription() const
{
    WinRegistryKey key(RegistryStore::ROOT_LOCAL_MACHINE, REGISTRY_KEY + _name, true, 0);
    return key.getString(REGISTRY_DESCRIPTION);
}

// Only a positive answer is remembered, until close(); a negative one is looked up again at the
// next call, so a service registered in the meantime is found.
bool WinService::open() const
{
    if (!_serviceOpen)
        _serviceOpen = ServiceManager::exists(_name);
    return _serviceOpen;
}

void WinService::requireOpen() const
{
    if (!open())
        throw NotFoundException("service does not exist", _name);
}

void WinService::close() const
{
    _serviceOpen = false;
}

// Fetches the configuration anew for each caller, so displayName(), path() and getStartup() each
// cost a query.
ServiceManager::Config WinService::queryConfig() const
{
    requireOpen();
    ServiceManager::Config config;
    if (ServiceManager::queryConfig(_name, config) != ServiceManager::RESULT_OK)
        throw SystemException("cannot query service configuration", _name);
    return config;
}

// Reports failure by its result so that the loop in start() can end on it; status is to be used
// only after true.
bool WinService::queryStatus(ServiceManager::Status& status) const
{
    return ServiceManager::queryStatus(_name, status) == ServiceManager::RESULT_OK;
}

} // namespace Util
} // namespace Kivo
