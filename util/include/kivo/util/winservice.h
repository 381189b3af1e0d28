#ifndef KIVO_UTIL_WINSERVICE_H
#define KIVO_UTIL_WINSERVICE_H

#include "kivo/util/servicemanager_posix.h"

#include <string>

namespace Kivo
{
namespace Util
{

// A handle on one service of the service control manager, addressed by its
// name: registers and unregisters it, starts and stops it, reports whether
// it is registered and running, and reads and changes its start mode and
// description. The description is the value "Description" of the service's
// registry key.
class WinService
{
public:
    enum Startup
    {
        STARTUP_AUTOMATIC,
        STARTUP_MANUAL,
        STARTUP_DISABLED
    };

    // Throws SystemException "cannot open Service Control Manager" when the
    // manager cannot be reached.
    explicit WinService(const std::string& name);
    ~WinService();

    WinService(const WinService&) = delete;
    WinService& operator=(const WinService&) = delete;

    const std::string& name() const { return _name; }
    // The following fail with NotFoundException "service does not exist"
    // (with the name) when there is no such service.
    std::string displayName() const;
    // The executable path (the image path) as registered.
    std::string path() const;

    // Registers the service to start on demand; the display name defaults to
    // the service name.
    void registerService(const std::string& path, const std::string& displayName);
    void registerService(const std::string& path);
    void unregisterService();

    // Never fails.
    bool isRegistered() const;
    bool isRunning() const;

    // Starts the service and waits up to 30 seconds for it to run.
    void start();
    // Asks the service to stop and returns without waiting.
    void stop();

    // A value other than the three modes leaves the start type unchanged.
    void setStartup(Startup startup);
    Startup getStartup() const;

    void setDescription(const std::string& description);
    // Fails with the registry key's NotFoundException when there is none.
    std::string getDescription() const;

    // The registry key of the services and the value of the description.
    static const std::string REGISTRY_KEY;
    static const std::string REGISTRY_DESCRIPTION;

private:
    // Whether a service handle is held, opening one if need be.
    bool open() const;
    void requireOpen() const;
    void close() const;
    ServiceManager::Config queryConfig() const;
    bool queryStatus(ServiceManager::Status& status) const;

    std::string _name;
    bool _managerOpen;
    // The service handle: the service is opened on demand, also in the
    // queries, so it is mutable.
    mutable bool _serviceOpen;
};

} // namespace Util
} // namespace Kivo

#endif
