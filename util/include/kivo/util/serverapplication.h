#ifndef KIVO_UTIL_SERVERAPPLICATION_H
#define KIVO_UTIL_SERVERAPPLICATION_H

#include "kivo/foundation.h"
#include "kivo/util/application.h"

#include <string>
#include <vector>

namespace Kivo
{
namespace Util
{

// The application of a long-running server program. The same executable
// runs as a console program, until a termination request arrives, or as a
// service started by the service manager, until the manager stops it; its
// main() starts the work, calls waitForTermination() and stops the work:
//   int main(int argc, char** argv)
//   {
//       Kivo::AutoPtr<MyServer> pApp = new MyServer;
//       return pApp->run(argc, argv);
//   }
//
// A termination request is SIGINT, SIGQUIT, SIGHUP or SIGTERM, or another
// process's Kivo::Process::requestTermination with this process's id. The
// first application object blocks the four signals and has one thread of
// its own await them, so it must be made before the program starts any
// thread. Until waitForTermination() has been called, a signal ends the
// process as it would without the class; afterwards it sets the terminate
// event, and when the program does not pick it up within ten seconds the
// process ends by the signal after all. SIGPIPE never ends the process.
//
// A process started by the service manager (no console, and the manager's
// service name in its environment) runs as that service: its arguments are
// the service name followed by the process's own arguments, it reports its
// status to the manager, and the stop control (SIGTERM) ends its wait.
//
// The options --registerService and --unregisterService, with
// --displayName, --description and --startup, register the executable with
// the service manager under its base name, or remove it, and end the run.
class ServerApplication : public Application
{
public:
    // The first one also creates the process's terminate event and starts
    // awaiting the termination signals; Kivo::SystemException when the
    // system refuses the latter. An event that cannot be made (another user
    // holds its name) is reported by run().
    ServerApplication();
    ~ServerApplication() override;

    // Runs as a service or as a console program, or registers or
    // unregisters the service, and returns the process's exit code: 0 after
    // a service has run or after registering, run()'s code, 78 after
    // logging why init() failed (an option or a setting the program cannot
    // take), or 70 after logging what else failed (no terminate event, a
    // registration refused).
    int run(int argc, char* argv[]);
    int run(int argc, wchar_t* argv[]);
    int run(const std::vector<std::string>& args);
    int run() override;

    // Blocks until termination is requested.
    void waitForTermination();
    // Requests termination of this process; callable from any thread.
    static void terminate();
    // How long an interrupt from the console waits for the program to pick
    // up the termination request before the interrupt ends the process
    // (10 seconds unless set; callable from any thread).
    static void setTerminationTimeout(long milliseconds);
    static long getTerminationTimeout();

    // False in a service, or when "application.runAsDaemon" or
    // "application.runAsService" is true.
    bool isInteractive() const;

protected:
    void defineOptions(OptionSet& options) override;

private:
    enum Action
    {
        SRV_RUN,
        SRV_REGISTER,
        SRV_UNREGISTER
    };

    bool hasConsole();
    // Runs the whole service when this process was started as one and
    // returns whether it was.
    bool isService(const std::vector<std::string>& args);
    void serviceMain(const std::string& serviceName, const std::vector<std::string>& args);
    void registerService();
    void unregisterService();

    void handleRegisterService(const std::string& name, const std::string& value);
    void handleUnregisterService(const std::string& name, const std::string& value);
    void handleDisplayName(const std::string& name, const std::string& value);
    void handleDescription(const std::string& name, const std::string& value);
    void handleStartup(const std::string& name, const std::string& value);

    // Entry of the thread that awaits the termination signals; false leaves
    // the signal to end the process.
    static bool handleTerminationRequest(int request);
    static void serviceControlHandler(UInt32 control);
    static bool consoleCtrlHandler(int ctrlType);

    int _action;
    std::string _displayName;
    std::string _description;
    std::string _startup;
};

} // namespace Util
} // namespace Kivo

#endif
