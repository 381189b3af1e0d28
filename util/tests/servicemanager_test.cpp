/*
 * Registers small shell commands as services and follows them through start, status, control and
 * deletion. The services never report a state of their own, so what the tests see is what the
 * manager concludes from the process being alive or gone. Registrations go to the fixture's
 * registry root, while the processes are real, so their effects are awaited by polling files and
 * status.
 */
#include "registryroot.h"

#include "kivo/testsupport/waituntil.h"
#include "kivo/util/servicemanager_posix.h"

#include <csignal>
#include <cstdlib>
#include <fstream>

using namespace Kivo;
using namespace Kivo::Util;

namespace
{

using SM = ServiceManager;

class ServiceManagerTest : public RegistryRootTest
{
protected:
    SM::Status status(const std::string& name)
    {
        SM::Status s;
        EXPECT_EQ(SM::queryStatus(name, s), SM::RESULT_OK);
        return s;
    }

    // Each poll goes through status(), so a query that fails is also recorded as a test failure.
    bool waitForState(const std::string& name, UInt32 state)
    {
        return Kivo::Test::waitUntil([&] { return status(name).currentState == state; });
    }

    SM::Result create(const std::string& name, const std::string& path)
    {
        return SM::createService(name, "", SM::OWN_PROCESS, SM::START_DEMAND, 1, path);
    }
};

} // namespace

// The service's program is run directly with its own arguments, in a
// detached process that learns its service name from its environment.
TEST_F(ServiceManagerTest, QuotedImagePathIsACommandLine)
{
    const std::string out = _dir.file("out file");
    // Within the quotes, \" yields a plain quote, so the shell receives one script after -c, and
    // that script quotes the output path because it contains a space. The shell assigns the
    // arguments after the script to $0 and $1, here "zero arg" and "one".
    ASSERT_EQ(create("kivo-sh", "\"/bin/sh\" -c \"echo \\\"$KIVO_SERVICE_NAME $0 $1\\\" > '" + out +
                                    "'\" \"zero arg\" one"),
              SM::RESULT_OK);
    ASSERT_EQ(SM::startService("kivo-sh"), SM::RESULT_OK);
    ASSERT_TRUE(Kivo::Test::waitUntil([&] { return !_dir.readFile("out file").empty(); }));
    EXPECT_EQ(_dir.readFile("out file"), "kivo-sh zero arg one\n");

    // It never reported, so once it is gone it reads as stopped abnormally.
    ASSERT_TRUE(waitForState("kivo-sh", SM::STATE_STOPPED));
    EXPECT_EQ(status("kivo-sh").win32ExitCode, SM::PROCESS_ABORTED);
    EXPECT_EQ(SM::controlService("kivo-sh", SM::CONTROL_STOP), SM::RESULT_NOT_ACTIVE);
}

TEST_F(ServiceManagerTest, ServiceThatDiesUnannouncedReadsAsStopped)
{
    const std::string pidFile = _dir.file("pid");
    // The shell writes its own process id and then becomes sleep through exec, which keeps the id.
    // The id in the file is therefore that of the service process itself.
    ASSERT_EQ(create("kivo-sleep", "\"/bin/sh\" -c \"echo $$ > " + pidFile + "; exec /bin/sleep 60\""),
              SM::RESULT_OK);
    ASSERT_EQ(SM::startService("kivo-sleep"), SM::RESULT_OK);
    // More than one character means at least a digit and the newline.
    ASSERT_TRUE(Kivo::Test::waitUntil([&] { return _dir.readFile("pid").size() > 1; }));
    const pid_t pid = pid_t(std::atol(_dir.readFile("pid").c_str()));
    // The process runs but has reported nothing, so it stays in the pending state, which already
    // blocks a second start.
    EXPECT_EQ(status("kivo-sleep").currentState, SM::STATE_START_PENDING);
    EXPECT_EQ(SM::startService("kivo-sleep"), SM::RESULT_ALREADY_RUNNING);
    EXPECT_EQ(SM::controlService("kivo-sleep", SM::CONTROL_STOP), SM::RESULT_CANNOT_ACCEPT_CONTROL)
        << "a service that has not said it accepts the stop control does not get it";

    ASSERT_EQ(::kill(pid, SIGKILL), 0);
    ASSERT_TRUE(waitForState("kivo-sleep", SM::STATE_STOPPED));
    EXPECT_EQ(status("kivo-sleep").win32ExitCode, SM::PROCESS_ABORTED);
    EXPECT_EQ(SM::deleteService("kivo-sleep"), SM::RESULT_OK);
    SM::Status s;
    EXPECT_EQ(SM::queryStatus("kivo-sleep", s), SM::RESULT_NOT_FOUND);
}

TEST_F(ServiceManagerTest, BadParametersAreRefused)
{
    // Creation stores the command line without parsing it; the missing quote is noticed at the
    // start.
    EXPECT_EQ(create("kivo-a", "\"/bin/sh"), SM::RESULT_OK);
    EXPECT_EQ(SM::startService("kivo-a"), SM::RESULT_INVALID_PARAMETER) << "unbalanced quote";
    EXPECT_EQ(create("kivo-a", "/bin/true"), SM::RESULT_EXISTS);
    // Both attempts at this name are refused, so the second one fails for its start type and not
    // because the service exists.
    EXPECT_EQ(create("kivo-b", ""), SM::RESULT_INVALID_PARAMETER);
    EXPECT_EQ(SM::createService("kivo-b", "", SM::OWN_PROCESS, 5, 1, "/bin/true"),
              SM::RESULT_INVALID_PARAMETER);
    EXPECT_EQ(SM::changeStartType("kivo-a", 5), SM::RESULT_INVALID_PARAMETER);
    EXPECT_EQ(SM::changeStartType("kivo-a", SM::NO_CHANGE), SM::RESULT_OK);
    EXPECT_EQ(SM::controlService("kivo-a", 2), SM::RESULT_INVALID_PARAMETER);
    EXPECT_EQ(SM::startService("kivo-none"), SM::RESULT_NOT_FOUND);
}

TEST(ServiceManagerNameTest, ServiceNameIsTakenOutOfTheEnvironment)
{
    ::setenv("KIVO_SERVICE_NAME", "kivo-env", 1);
    // Taking the name also removes the variable, so a process started later does not inherit it
    // and take itself for the service.
    EXPECT_EQ(ServiceManager::takeServiceName(), "kivo-env");
    EXPECT_EQ(std::getenv("KIVO_SERVICE_NAME"), nullptr);
    EXPECT_EQ(ServiceManager::takeServiceName(), "");
}
