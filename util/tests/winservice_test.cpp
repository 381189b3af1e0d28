/*
 * Tests WinService against a service manager that starts real processes, with this test program
 * itself playing the service. ServiceMode is set up before the tests: if ServiceManager hands it a
 * service name, the process reports its state, waits for SIGTERM and exits without reaching a
 * test. The tests cover registration, start modes, the description in the registry, refused names,
 * and starting and stopping. A stop completes some time after stop() returns, so tests that depend
 * on the end of a service wait for isStopped.
 */
#include "registryroot.h"

#include "kivo/exception.h"
#include "kivo/testsupport/waituntil.h"
#include "kivo/util/winregistrykey.h"
#include "kivo/util/winservice.h"

#include <csignal>
#include <functional>
#include <limits.h>
#include <unistd.h>

using namespace Kivo;
using namespace Kivo::Util;

namespace
{

// When the service manager starts this test program as a service, the
// program plays the service instead of running the tests. Services whose
// name ends in "-fails" exit at once without reporting that they run; the
// others run until they receive the stop control.
class ServiceMode : public ::testing::Environment
{
public:
    // Google Test sets up global environments before the first test, so leaving through _exit here
    // keeps a service process from running the tests. An empty name means an ordinary test run,
    // which simply goes on.
    void SetUp() override
    {
        const std::string name = ServiceManager::takeServiceName();
        if (name.empty())
            return;
        // The size check keeps the subtraction from wrapping around for short names. Exiting
        // before any reportStatus call is what makes start() give up in
        // StartFailsForServicesThatCannotRun.
        if (name.size() > 6 && name.compare(name.size() - 6, 6, "-fails") == 0)
            ::_exit(3);
        // SIGTERM has to be blocked before the service reports that it runs. A stop that arrives
        // right after the report then stays pending until sigwait takes it; unblocked, it would
        // end the process before STOPPED is reported.
        sigset_t stop;
        ::sigemptyset(&stop);
        ::sigaddset(&stop, SIGTERM);
        ::pthread_sigmask(SIG_BLOCK, &stop, nullptr);
        ServiceManager::Status status;
        status.controlsAccepted = ServiceManager::ACCEPT_STOP;
        status.currentState = ServiceManager::STATE_RUNNING;
        ServiceManager::reportStatus(name, status);
        // sigwait takes the signal in the normal flow, so the report that follows is not bound by
        // the limits of a signal handler.
        int signal = 0;
        ::sigwait(&stop, &signal);
        status.currentState = ServiceManager::STATE_STOPPED;
        status.controlsAccepted = 0;
        ServiceManager::reportStatus(name, status);
        ::_exit(0);
    }
};

::testing::Environment* const serviceMode = ::testing::AddGlobalTestEnvironment(new ServiceMode);

// Path of the running program, for registering it as a service. readlink adds no null character,
// so the string is built from the returned length; a failed call gives an empty string.
std::string selfPath()
{
    char buffer[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof(buffer));
    return n > 0 ? std::string(buffer, std::size_t(n)) : std::string();
}

// Stricter than !isRunning(), which already holds while a stop is pending. A failed query counts
// as not stopped, so a caller that waits keeps waiting.
bool isStopped(const std::string& name)
{
    ServiceManager::Status status;
    return ServiceManager::queryStatus(name, status) == ServiceManager::RESULT_OK &&
           status.currentState == ServiceManager::STATE_STOPPED;
}

class WinServiceTest : public RegistryRootTest
{
protected:
    // Stops a service a test left running.
    void TearDown() override
    {
        // Of the names used in the tests, these are the ones whose process can have been launched.
        for (const char* name : {"kivo-test", "kivo-test-fails"})
        {
            WinService service(name);
            // isRunning() throws for a service that does not exist, so isRegistered() has to be
            // asked first.
            if (service.isRegistered() && service.isRunning())
            {
                service.stop();
                // stop() returns while the stop is pending. Waiting here lets the process report
                // its end before the base class takes the fixture down.
                Kivo::Test::waitUntil([name] { return isStopped(name); });
            }
        }
        RegistryRootTest::TearDown();
    }
};

} // namespace

TEST_F(WinServiceTest, OperationsOnAMissingServiceFail)
{
    WinService service("kivo-absent");
    EXPECT_FALSE(service.isRegistered());
    using Action = std::function<void()>;
    const Action actions[] = {
        [&] { service.isRunning(); },
        [&] { service.start(); },
        [&] { service.stop(); },
        [&] { service.unregisterService(); },
        [&] { service.setStartup(WinService::STARTUP_AUTOMATIC); },
        [&] { service.displayName(); },
        [&] { service.path(); },
        [&] { service.getStartup(); },
    };
    for (const Action& action : actions)
        EXPECT_EQ(failure<NotFoundException>(action), "service does not exist: kivo-absent");
    // Nothing in the list, setStartup included, has created the service as a side effect.
    EXPECT_FALSE(service.isRegistered());
}

TEST_F(WinServiceTest, RegistrationKeepsNamesPathAndStartMode)
{
    WinService service("kivo-test");
    service.registerService("/opt/kivo/bin/server");
    EXPECT_TRUE(service.isRegistered());
    // Without a display name the service name serves as one.
    EXPECT_EQ(service.displayName(), "kivo-test");
    EXPECT_EQ(service.path(), "/opt/kivo/bin/server");
    EXPECT_EQ(service.getStartup(), WinService::STARTUP_MANUAL);
    EXPECT_FALSE(service.isRunning());

    WinService other("kivo-other");
    other.registerService("\"/opt/kivo/bin/server\" --flag", "Kivo Demo");
    EXPECT_EQ(WinService("kivo-other").displayName(), "Kivo Demo");
    // The name is taken, even when a different object tries to register it.
    EXPECT_EQ(failure<SystemException>([&] { WinService("kivo-test").registerService("/x"); }),
              "cannot register service: kivo-test");

    struct Case
    {
        int mode;
        WinService::Startup expected;
    };
    // The modes are read back through a new object, so they come from the store and not from the
    // object that set them. 7 lies outside the modes: setStartup takes it without an exception,
    // and disabled is read back.
    const Case cases[] = {{WinService::STARTUP_AUTOMATIC, WinService::STARTUP_AUTOMATIC},
                          {WinService::STARTUP_DISABLED, WinService::STARTUP_DISABLED},
                          {7, WinService::STARTUP_DISABLED},
                          {WinService::STARTUP_MANUAL, WinService::STARTUP_MANUAL}};
    for (const Case& c : cases)
    {
        service.setStartup(WinService::Startup(c.mode));
        EXPECT_EQ(WinService("kivo-test").getStartup(), c.expected) << c.mode;
    }

    // Boot and system start read as automatic; start types beyond the known
    // ones as manual.
    WinRegistryKey config(RegistryStore::ROOT_LOCAL_MACHINE, WinService::REGISTRY_KEY + "kivo-test");
    const std::pair<int, WinService::Startup> stored[] = {{0, WinService::STARTUP_AUTOMATIC},
                                                          {1, WinService::STARTUP_AUTOMATIC},
                                                          {9, WinService::STARTUP_MANUAL}};
    for (const auto& s : stored)
    {
        config.setInt("Start", s.first);
        EXPECT_EQ(service.getStartup(), s.second) << s.first;
    }

    service.unregisterService();
    EXPECT_FALSE(WinService("kivo-test").isRegistered());
    // An object that has worked with the service before fails in the operation itself, not with
    // the "service does not exist" of the test above.
    EXPECT_EQ(failure<SystemException>([&] { service.unregisterService(); }),
              "cannot unregister service: kivo-test");
    EXPECT_EQ(failure<SystemException>([&] { service.displayName(); }),
              "cannot query service configuration: kivo-test");
}

TEST_F(WinServiceTest, DescriptionLivesInTheRegistry)
{
    WinService service("kivo-test");
    // The error is that of a registry key that cannot be opened, which shows that the lookup
    // bypasses the service manager and that reading does not create the key.
    EXPECT_EQ(
        failure<NotFoundException>([&] { service.getDescription(); }),
        "Cannot open registry key: : HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\kivo-test");
    service.setDescription("Serves tests.");
    EXPECT_FALSE(service.isRegistered()) << "a description alone registers nothing";
    EXPECT_EQ(service.getDescription(), "Serves tests.");
    // Registration has to keep what the key already holds: the description written before it is
    // still there afterwards.
    service.registerService("/bin/true");
    EXPECT_EQ(WinRegistryKey("HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\kivo-test", true)
                  .getString("Description"),
              "Serves tests.");
    service.unregisterService();
    EXPECT_THROW(service.getDescription(), NotFoundException) << "unregistering removes the service's key";
}

TEST_F(WinServiceTest, NamesThatCannotBeServicesAreRefused)
{
    // An object can be made with such a name. isRegistered() answers false for it, and the
    // exception comes from registerService.
    for (const std::string& name : std::vector<std::string>{"", "a/b", "a\\b", "..", std::string(257, 's')})
    {
        WinService service(name);
        EXPECT_FALSE(service.isRegistered()) << name;
        EXPECT_THROW(service.registerService("/bin/true"), SystemException) << name;
    }
}

TEST_F(WinServiceTest, ManagerInAnUnusableDirectoryCannotBeOpened)
{
    // A plain file stands where a directory is needed, so nothing can be created below it. The
    // WinService constructor opens the manager, so it is the constructor that throws.
    const std::string file = _dir.writeFile("plain-file", "x");
    RegistryStore::setRootDirectory(file + "/registry");
    EXPECT_EQ(failure<SystemException>([] { WinService service("kivo-test"); }),
              "cannot open Service Control Manager");
    // Has to be put back before TearDown, which constructs WinService objects and would throw in
    // the unusable directory.
    RegistryStore::setRootDirectory(root());
}

TEST_F(WinServiceTest, ServiceStartsRunsAndStops)
{
    WinService service("kivo-test");
    service.registerService(selfPath(), "Kivo test service");
    service.start();
    // Needs no wait, because start() returns after the service has reported that it runs.
    EXPECT_TRUE(service.isRunning());
    EXPECT_EQ(failure<SystemException>([&] { service.start(); }), "cannot start service: kivo-test");
    service.stop();
    EXPECT_FALSE(service.isRunning()) << "stop pending";
    // The process reports STOPPED by itself some time after the control was sent. The next stop()
    // is expected to fail, which needs a service that has really ended.
    EXPECT_TRUE(Kivo::Test::waitUntil([] { return isStopped("kivo-test"); }));
    EXPECT_EQ(failure<SystemException>([&] { service.stop(); }), "cannot stop service: kivo-test");

    // A stopped service can be started again. It is left running here, and TearDown stops it.
    service.start();
    EXPECT_TRUE(WinService("kivo-test").isRunning());
}

TEST_F(WinServiceTest, StartFailsForServicesThatCannotRun)
{
    struct Case
    {
        const char* name;
        std::string path;
        int startup;
        std::string message;
    };
    // The first program does launch, but its name makes ServiceMode exit without a report, so
    // start() waits in vain. The others fail at the launch: no such program, a path that is not
    // absolute, and a disabled service whose program would otherwise run.
    const Case cases[] = {
        {"kivo-test-fails", selfPath(), WinService::STARTUP_MANUAL,
         "service failed to start within a reasonable time: kivo-test-fails"},
        {"kivo-missing", "/nonexistent/kivo/program", WinService::STARTUP_MANUAL,
         "cannot start service: kivo-missing"},
        {"kivo-relative", "bin/program", WinService::STARTUP_MANUAL, "cannot start service: kivo-relative"},
        {"kivo-disabled", selfPath(), WinService::STARTUP_DISABLED, "cannot start service: kivo-disabled"},
    };
    for (const Case& c : cases)
    {
        WinService service(c.name);
        service.registerService(c.path);
        service.setStartup(WinService::Startup(c.startup));
        EXPECT_EQ(failure<SystemException>([&] { service.start(); }), c.message);
        EXPECT_FALSE(service.isRunning()) << c.name;
    }
}
