#include "registryroot.h"

#include "kivo/autoptr.h"
#include "kivo/process.h"
#include "kivo/testsupport/childprocess.h"
#include "kivo/testsupport/waituntil.h"
#include "kivo/util/serverapplication.h"
#include "kivo/util/servicemanager_posix.h"
#include "kivo/util/winservice.h"

#include <chrono>
#include <csignal>
#include <cstring>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

using namespace Kivo;
using namespace Kivo::Util;

namespace
{

const std::string SERVICE_NAME = Kivo::Path(KIVO_SERVER_CHILD).getBaseName();

// The server program as a child process: its standard output and error go
// to a file (or to the null device), with the registry root of the test in
// its environment and the signals at their defaults. A child still running
// at the end is killed.
class ServerProcess : public Kivo::Test::ChildProcess
{
public:
    ServerProcess(const std::vector<std::string>& options, const std::string& registryRoot,
                  const std::string& outputFile, const std::string& serviceName = std::string())
        : ChildProcess(arguments(options), settings(registryRoot, outputFile, serviceName))
    {
    }

private:
    static std::vector<std::string> arguments(const std::vector<std::string>& options)
    {
        std::vector<std::string> args{KIVO_SERVER_CHILD};
        args.insert(args.end(), options.begin(), options.end());
        return args;
    }

    static Options settings(const std::string& registryRoot, const std::string& outputFile,
                            const std::string& serviceName)
    {
        Options options;
        options.outputFile = outputFile;
        options.append = true;
        options.environment.push_back("KIVO_REGISTRY_ROOT=" + registryRoot);
        // An empty value stands for no service name at all.
        options.environment.push_back("KIVO_SERVICE_NAME=" + serviceName);
        return options;
    }
};

class ServerApplicationTest : public RegistryRootTest
{
protected:
    // Runs the program to its end and returns its exit code (-1 when it
    // did not exit normally); its output is in output().
    int runServer(const std::vector<std::string>& options)
    {
        ServerProcess server(options, root(), _dir.file("output"));
        EXPECT_GT(server.pid(), 0);
        EXPECT_TRUE(server.waitForEnd());
        return server.exitCode();
    }

    std::string output() const { return _dir.readFile("output"); }
    std::string marks() const { return _dir.readFile("marks"); }
    std::string markOption() const { return "--mark=" + _dir.file("marks"); }

    // Whether the service stopped in time; status is its last status.
    bool waitForServiceStopped(ServiceManager::Status& status)
    {
        return Kivo::Test::waitUntil(
            [&]
            {
                return ServiceManager::queryStatus(SERVICE_NAME, status) == ServiceManager::RESULT_OK &&
                       status.currentState == ServiceManager::STATE_STOPPED;
            });
    }

    bool waitForMarks(const std::string& expected)
    {
        return Kivo::Test::waitUntil([&] { return marks() == expected; });
    }
};

const std::string REGISTERED = "The application has been successfully registered as a service.";
const std::string UNREGISTERED = "The service has been successfully unregistered.";
const std::string STARTUP_ERROR = "argument to startup option must be 'auto[matic]' or 'manual'";

} // namespace

// Every termination request ends the wait: another process's request, then
// each of the signals; main's exit code is the program's. A broken pipe does
// not end the program, and a program whose output goes to the null device
// is no service unless the service manager started it.
TEST_F(ServerApplicationTest, TerminationRequestsEndTheWait)
{
    struct Case
    {
        int signal;
        const char* output;
    };
    for (const Case& c : {Case{SIGINT, "output"}, Case{SIGQUIT, "output"}, Case{SIGHUP, "output"},
                          Case{SIGTERM, "output"}, Case{SIGTERM, "/dev/null"}})
    {
        SCOPED_TRACE(std::string(strsignal(c.signal)) + " with output to " + c.output);
        ::unlink(_dir.file("marks").c_str());
        const std::string output = c.output[0] == '/' ? c.output : _dir.file(c.output);
        ServerProcess server({markOption(), "--rounds=2", "--exit=5"}, root(), output);
        ASSERT_TRUE(waitForMarks("main interactive=1\nwaiting\n"));
        ASSERT_EQ(::kill(server.pid(), SIGPIPE), 0);
        Kivo::Process::requestTermination(server.pid());
        ASSERT_TRUE(waitForMarks("main interactive=1\nwaiting\nterminated\nwaiting\n"));
        ASSERT_EQ(::kill(server.pid(), c.signal), 0);
        ASSERT_TRUE(server.waitForEnd());
        EXPECT_EQ(server.exitCode(), 5);
        EXPECT_EQ(marks(), "main interactive=1\nwaiting\nterminated\nwaiting\nterminated\n");
    }
}

// A program whose terminate event cannot be made, because another user
// holds its place for named events first, says so and exits non-zero
// without running main. Root runs it as another user, whose place root
// takes first.
TEST_F(ServerApplicationTest, AProgramWhoseEventPlaceIsTakenSaysSoAndEnds)
{
    if (::geteuid() != 0 || ::access("/usr/bin/setpriv", X_OK) != 0)
        GTEST_SKIP() << "running the program as another user needs root and setpriv";
    const std::string place = "/dev/shm/kivo-65534";
    if (::mkdir(place.c_str(), 0700) != 0)
        GTEST_SKIP() << place << " is there already";
    Kivo::Test::ChildProcess::Options options;
    options.outputFile = _dir.file("output");
    Kivo::Test::ChildProcess server({"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups",
                                     KIVO_SERVER_CHILD, markOption()},
                                    options);
    const bool ended = server.waitForEnd();
    ::rmdir(place.c_str());
    ASSERT_TRUE(ended);
    EXPECT_EQ(server.exitCode(), Application::EXIT_SOFTWARE);
    EXPECT_NE(output().find("named event directory taken by another user: " + place), std::string::npos)
        << output();
    EXPECT_FALSE(Kivo::File(_dir.file("marks")).exists());
}

// Before the program waits for termination, a signal ends it as it would
// any program.
TEST_F(ServerApplicationTest, SignalBeforeTheWaitEndsTheProcess)
{
    ServerProcess server({markOption(), "--delay=60000"}, root(), _dir.file("output"));
    ASSERT_TRUE(waitForMarks("main interactive=1\n"));
    ASSERT_EQ(::kill(server.pid(), SIGINT), 0);
    ASSERT_TRUE(server.waitForEnd());
    EXPECT_EQ(server.endingSignal(), SIGINT);
}

// A request that the program does not pick up within ten seconds (it is
// busy shutting down and waits no more) ends the process after all.
TEST_F(ServerApplicationTest, RequestNotPickedUpEndsTheProcess)
{
    ServerProcess server({markOption(), "--linger=60000", "--termination-timeout=300"}, root(),
                         _dir.file("output"));
    ASSERT_TRUE(waitForMarks("main interactive=1\nwaiting\n"));
    Kivo::Process::requestTermination(server.pid());
    ASSERT_TRUE(waitForMarks("main interactive=1\nwaiting\nterminated\n"));
    // The first interrupt may still count as picked up by the wait that
    // ended; the ones after it are not.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(40);
    while (!server.waitForEnd(std::chrono::seconds(1)) && std::chrono::steady_clock::now() < deadline)
        ::kill(server.pid(), SIGINT);
    ASSERT_TRUE(server.waitForEnd(std::chrono::seconds(1)));
    EXPECT_EQ(server.endingSignal(), SIGINT);
}

// A request still waiting to be picked up when the program ends its work
// does not take the program's exit code away.
TEST_F(ServerApplicationTest, RequestPendingAtExitLeavesTheExitCode)
{
    ServerProcess server({markOption(), "--linger=2000", "--exit=4"}, root(), _dir.file("output"));
    ASSERT_TRUE(waitForMarks("main interactive=1\nwaiting\n"));
    Kivo::Process::requestTermination(server.pid());
    ASSERT_TRUE(waitForMarks("main interactive=1\nwaiting\nterminated\n"));
    for (int i = 0; i < 2; ++i)
    {
        ::kill(server.pid(), SIGINT);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    ASSERT_TRUE(server.waitForEnd());
    EXPECT_EQ(server.exitCode(), 4);
}

TEST_F(ServerApplicationTest, RegistersAndUnregistersTheService)
{
    ASSERT_EQ(runServer({markOption(), "--registerService", "--displayName=Demo", "--startup=automatic",
                         "--description=text"}),
              0)
        << output();
    EXPECT_NE(output().find(REGISTERED), std::string::npos) << output();
    EXPECT_EQ(marks(), "") << "main does not run";
    {
        WinService service(SERVICE_NAME);
        ASSERT_TRUE(service.isRegistered());
        EXPECT_EQ(service.displayName(), "Demo");
        EXPECT_EQ(service.path(), KIVO_SERVER_CHILD) << "registered without arguments";
        EXPECT_EQ(service.getStartup(), WinService::STARTUP_AUTOMATIC);
        EXPECT_EQ(service.getDescription(), "text");
    }

    EXPECT_EQ(runServer({"--registerService"}), 70);
    EXPECT_NE(output().find("cannot register service"), std::string::npos) << output();

    EXPECT_EQ(runServer({"--unregisterService"}), 0) << output();
    EXPECT_NE(output().find(UNREGISTERED), std::string::npos) << output();
    EXPECT_FALSE(WinService(SERVICE_NAME).isRegistered());
    EXPECT_EQ(runServer({"--unregisterService"}), 70);
    EXPECT_NE(output().find("service does not exist"), std::string::npos) << output();
}

TEST_F(ServerApplicationTest, StartupModes)
{
    struct Case
    {
        const char* option;
        bool accepted;
        WinService::Startup startup;
    };
    for (const Case& c : {Case{nullptr, true, WinService::STARTUP_MANUAL},
                          Case{"--startup=Manual", true, WinService::STARTUP_MANUAL},
                          Case{"--startup=auto", true, WinService::STARTUP_AUTOMATIC},
                          Case{"--startup=AUTOMATIC", true, WinService::STARTUP_AUTOMATIC},
                          Case{"--startup=autostart", true, WinService::STARTUP_AUTOMATIC},
                          Case{"--startup=au", false, WinService::STARTUP_MANUAL},
                          Case{"--startup=manually", false, WinService::STARTUP_MANUAL}})
    {
        SCOPED_TRACE(c.option ? c.option : "no startup option");
        ::unlink(_dir.file("output").c_str());
        std::vector<std::string> options{"--registerService"};
        if (c.option)
            options.push_back(c.option);
        WinService service(SERVICE_NAME);
        if (!c.accepted)
        {
            // An option value the program cannot take: a command-line error.
            EXPECT_EQ(runServer(options), Application::EXIT_CONFIG);
            EXPECT_NE(output().find(STARTUP_ERROR), std::string::npos) << output();
            EXPECT_FALSE(service.isRegistered());
            continue;
        }
        ASSERT_EQ(runServer(options), 0) << output();
        EXPECT_EQ(service.getStartup(), c.startup);
        service.unregisterService();
    }
}

// Started by the service manager, the program runs as the service: it
// reports start, run and stop with main's exit code, and the stop control
// ends its wait.
TEST_F(ServerApplicationTest, RunsAsAServiceUntilStopped)
{
    struct Case
    {
        int exitCode;
        UInt32 win32ExitCode;
    };
    for (const Case& c : {Case{0, 0}, Case{3, 1066}})
    {
        SCOPED_TRACE(c.exitCode);
        ::unlink(_dir.file("marks").c_str());
        WinService service(SERVICE_NAME);
        service.registerService("\"" KIVO_SERVER_CHILD "\" " + markOption() +
                                " --exit=" + std::to_string(c.exitCode));
        service.start();
        ASSERT_TRUE(waitForMarks("main interactive=0\nwaiting\n"));
        ServiceManager::Status status;
        ASSERT_EQ(ServiceManager::queryStatus(SERVICE_NAME, status), ServiceManager::RESULT_OK);
        EXPECT_EQ(status.currentState, ServiceManager::STATE_RUNNING);
        EXPECT_EQ(status.serviceType, 48u);
        EXPECT_EQ(status.controlsAccepted, 5u);

        service.stop();
        ASSERT_TRUE(waitForServiceStopped(status));
        EXPECT_EQ(status.win32ExitCode, c.win32ExitCode);
        EXPECT_EQ(status.serviceSpecificExitCode, UInt32(c.exitCode));
        EXPECT_EQ(marks(), "main interactive=0\nwaiting\nterminated\n");
        service.unregisterService();
    }
}

// A service has no console: a hang-up or an interrupt is the manager's
// shutdown control and stops it as the stop control does.
TEST_F(ServerApplicationTest, ServiceStopsOnAnyTerminationSignal)
{
    WinService service(SERVICE_NAME);
    service.registerService("\"" KIVO_SERVER_CHILD "\" " + markOption() + " --pid");
    for (int sig : {SIGHUP, SIGINT})
    {
        SCOPED_TRACE(strsignal(sig));
        ::unlink(_dir.file("marks").c_str());
        service.start();
        ASSERT_TRUE(Kivo::Test::waitUntil([&] { return marks().find("waiting\n") != std::string::npos; }));
        const pid_t pid = pid_t(std::stol(marks().substr(marks().find('=') + 1)));
        ASSERT_EQ(::kill(pid, sig), 0);
        ServiceManager::Status status;
        ASSERT_TRUE(waitForServiceStopped(status));
        EXPECT_EQ(status.win32ExitCode, 0u);
        EXPECT_NE(marks().find("waiting\nterminated\n"), std::string::npos) << marks();
    }
}

// A service whose start-up fails stops without running main: with 78 after
// an error of the framework (an undefined option), with 70 after any other
// (the program's own option handler fails to read a number).
TEST_F(ServerApplicationTest, ServiceThatFailsToStartStopsWithoutRunningMain)
{
    struct Case
    {
        const char* option;
        UInt32 serviceExitCode;
    };
    for (const Case& c : {Case{"--undefined", 78}, Case{"--exit=none", 70}})
    {
        SCOPED_TRACE(c.option);
        WinService service(SERVICE_NAME);
        service.registerService("\"" KIVO_SERVER_CHILD "\" " + markOption() + " " + c.option);
        ASSERT_EQ(ServiceManager::startService(SERVICE_NAME), ServiceManager::RESULT_OK);
        ServiceManager::Status status;
        ASSERT_TRUE(waitForServiceStopped(status));
        EXPECT_EQ(status.win32ExitCode, 1066u);
        EXPECT_EQ(status.serviceSpecificExitCode, c.serviceExitCode);
        EXPECT_EQ(marks(), "");
        service.unregisterService();
    }
}

// A process that takes itself for a service the manager does not know has
// nobody to report to: it ends without running main.
TEST_F(ServerApplicationTest, UnknownServiceEndsWithoutRunningMain)
{
    ServerProcess server({markOption()}, root(), "/dev/null", "kivo-unknown");
    ASSERT_TRUE(server.waitForEnd());
    EXPECT_EQ(server.exitCode(), 0);
    EXPECT_EQ(marks(), "");
    EXPECT_FALSE(ServiceManager::exists("kivo-unknown"));
}

// In the program's own process: a request made before the wait is kept for
// it, and the configuration can declare the program a daemon.
TEST(ServerApplicationInProcessTest, RequestBeforeTheWaitIsKept)
{
    Kivo::AutoPtr<ServerApplication> pApp = new ServerApplication;
    EXPECT_TRUE(pApp->isInteractive());
    pApp->config().setBool("application.runAsDaemon", true);
    EXPECT_FALSE(pApp->isInteractive());

    ServerApplication::terminate();
    pApp->waitForTermination();
    std::thread other([] { ServerApplication::terminate(); });
    pApp->waitForTermination();
    other.join();
}
