#ifndef KIVO_UTIL_SERVICEMANAGER_POSIX_H
#define KIVO_UTIL_SERVICEMANAGER_POSIX_H

#include "kivo/foundation.h"

#include <string>

namespace Kivo
{
namespace Util
{

// The service control manager of this platform, a small layer over the
// registry store. A service's configuration lives in the registry key
// HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Services\<name> (values Type,
// Start, ErrorControl, ImagePath, DisplayName), its status in a hive of its
// own, written by the service process and checked against the process
// itself, so a service that died unannounced reads as stopped.
//
// Starting a service runs its image path as a detached process in a session
// of its own, with no console (standard streams on /dev/null) and the
// environment variables KIVO_SERVICE_NAME (the service name) and
// KIVO_REGISTRY_ROOT (the registry's root directory). An image path that
// begins with a double quote is a command line: the quoted program, then
// arguments separated by blanks (quotes group, \" is a quote). Any other
// image path is the program itself, blanks and all. The program path must
// be absolute; it is run directly, never through a shell or a search path.
// The stop control is delivered as SIGTERM.
class ServiceManager
{
public:
    enum StartType : UInt32
    {
        START_BOOT = 0,
        START_SYSTEM = 1,
        START_AUTO = 2,
        START_DEMAND = 3,
        START_DISABLED = 4
    };

    enum State : UInt32
    {
        STATE_STOPPED = 1,
        STATE_START_PENDING = 2,
        STATE_STOP_PENDING = 3,
        STATE_RUNNING = 4
    };

    static constexpr UInt32 OWN_PROCESS = 0x10;
    static constexpr UInt32 ACCEPT_STOP = 1;
    static constexpr UInt32 CONTROL_STOP = 1;
    static constexpr UInt32 NO_CHANGE = 0xFFFFFFFF;
    // Exit code of a service whose process ended without reporting.
    static constexpr UInt32 PROCESS_ABORTED = 1067;

    enum Result
    {
        RESULT_OK,
        RESULT_NOT_FOUND,
        RESULT_EXISTS,
        RESULT_INVALID_NAME,
        RESULT_INVALID_PARAMETER,
        RESULT_DISABLED,
        RESULT_ALREADY_RUNNING,
        RESULT_NOT_ACTIVE,
        RESULT_CANNOT_ACCEPT_CONTROL,
        RESULT_FAILED
    };

    struct Config
    {
        UInt32 serviceType = 0;
        UInt32 startType = 0;
        UInt32 errorControl = 0;
        std::string path;
        std::string displayName;
    };

    // The seven words of the platform's service status record.
    struct Status
    {
        UInt32 serviceType = OWN_PROCESS;
        UInt32 currentState = STATE_STOPPED;
        UInt32 controlsAccepted = 0;
        UInt32 win32ExitCode = 0;
        UInt32 serviceSpecificExitCode = 0;
        UInt32 checkPoint = 0;
        UInt32 waitHint = 0;
    };

    // False when the registry's root directory cannot be used.
    static bool isAvailable();

    // Names: 1 to 256 characters, no "/" or "\".
    static Result createService(const std::string& name, const std::string& displayName, UInt32 serviceType,
                                UInt32 startType, UInt32 errorControl, const std::string& path);
    static bool exists(const std::string& name);
    static Result deleteService(const std::string& name);
    static Result queryConfig(const std::string& name, Config& config);
    // startType 0 to 4, or NO_CHANGE.
    static Result changeStartType(const std::string& name, UInt32 startType);
    static Result queryStatus(const std::string& name, Status& status);
    static Result startService(const std::string& name);
    static Result controlService(const std::string& name, UInt32 control);

    // In a service process: the name of the service it was started as, taken
    // out of the environment so that its own children do not inherit it;
    // empty when the process was not started by the manager.
    static std::string takeServiceName();
    // In a service process: records the status of the calling process.
    static Result reportStatus(const std::string& name, const Status& status);
};

} // namespace Util
} // namespace Kivo

#endif
