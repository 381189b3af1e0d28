#ifndef KIVO_UTIL_APPLICATION_H
#define KIVO_UTIL_APPLICATION_H

#include "kivo/autoptr.h"
#include "kivo/logger.h"
#include "kivo/path.h"
#include "kivo/timespan.h"
#include "kivo/timestamp.h"
#include "kivo/util/layeredconfiguration.h"
#include "kivo/util/optionset.h"
#include "kivo/util/subsystem.h"

#include <string>
#include <vector>

namespace Kivo
{
namespace Util
{

// The skeleton of a program; one object per process. It owns the program's
// layered configuration (an application layer at priority -100 that takes
// every write, the system layer at 100, configuration files in between), its
// command-line options, its subsystems (the logging subsystem always first)
// and its logger, and runs one fixed sequence:
//   init(argc, argv)  records the arguments and the executable's location
//                     under "application.*" and processes the options;
//   run()             initialises the subsystems, calls main() with the
//                     arguments that were no options, uninitialises.
// A program derives from it and overrides defineOptions, handleOption,
// initialize and main as needed, calling the base versions:
//   int main(int argc, char** argv)
//   {
//       Kivo::AutoPtr<MyApp> pApp = new MyApp;
//       try { pApp->init(argc, argv); }
//       catch (Kivo::Exception& exc) { pApp->logger().log(exc); return Application::EXIT_CONFIG; }
//       return pApp->run();
//   }
class Application : public Subsystem
{
public:
    // Exit codes of the framework, after the BSD sysexits convention.
    enum ExitCode
    {
        EXIT_OK = 0,        // success
        EXIT_SOFTWARE = 70, // main failed
        EXIT_CONFIG = 78    // initialisation or configuration failed
    };

    // Sets up the configuration layers and the logging subsystem, sends
    // early log output to the console and becomes the process's
    // application; a second application object fails an assertion.
    Application();
    // The same, then init(argc, argv).
    Application(int argc, char* argv[]);
    ~Application() override;

    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // Record the arguments (the first is the program path) and process the
    // options; option errors propagate as OptionException.
    void init(int argc, char* argv[]);
    // Wide-character arguments, converted to UTF-8.
    void init(int argc, wchar_t* argv[]);
    void init(const std::vector<std::string>& args);

    // Takes over the caller's reference.
    void addSubsystem(Subsystem* pSubsystem);

    LayeredConfiguration& config() const;
    Kivo::Logger& logger() const;
    void setLogger(Kivo::Logger& logger);
    const OptionSet& options() const { return _options; }
    // The configuration value "application.baseName".
    std::string programName() const;
    // The time the application object was made, and the time since.
    const Kivo::Timestamp& startTime() const { return _startTime; }
    Kivo::Timespan uptime() const;

    // Chooses the Unix option syntax (Windows syntax is the default); to
    // take effect, call it from the program's constructor.
    void useUnixOptionStyle(bool flag) { _unixOptionStyle = flag; }
    // Stops option processing after the current option, typically from the
    // handler of a help option; later arguments stay unexamined and required
    // options are not checked.
    void endOptionProcessing() { _optionProcessingEnded = true; }

    // Adds the files <base name>.properties, .ini and .xml found in the
    // executable's own directory, never in one above it (read-only, owned,
    // at the priority)
    // and points "application.configDir" at the directory of the last one.
    // Returns how many were added; none is no error.
    int loadConfiguration(int priority = 0);
    // Adds one file, chosen by its extension (properties, ini or xml, in any
    // case); another extension throws Kivo::InvalidArgumentException.
    void loadConfiguration(const std::string& path, int priority = 0);
    // The paths of the files the two above added, in the order they were
    // added, so that a program can say where a missing setting was looked
    // for.
    const std::vector<std::string>& configurationFiles() const { return _configurationFiles; }

    // The process's application; fails a null-pointer check when none exists.
    static Application& instance();

    const char* name() const override;
    // Initialises the subsystems in order of registration.
    void initialize(Application& self) override;
    // Uninitialises the subsystems in reverse order, if initialised.
    void uninitialize() override;
    void reinitialize(Application& self) override;
    // Lets every subsystem declare its options.
    void defineOptions(OptionSet& options) override;

    // initialize, main, uninitialize; returns main's result, or EXIT_CONFIG
    // or EXIT_SOFTWARE after logging what initialize or main threw.
    virtual int run();

protected:
    // Validates the value, writes it under the option's binding and calls
    // the option's callback.
    virtual void handleOption(const std::string& name, const std::string& value);
    // The program's work; gets the arguments that were no options.
    virtual int main(const std::vector<std::string>& args);

    // An absolute path is taken as found; a relative one is looked for in
    // the executable's own directory only.
    bool findFile(Kivo::Path& path) const;
    // Finds <appName>.<extension> as findFile does.
    bool findAppConfigFile(const std::string& appName, const std::string& extension, Kivo::Path& path) const;
    // The path of the running executable; Kivo::SystemException when the
    // system cannot tell.
    void getApplicationPath(Kivo::Path& appPath) const;

private:
    void setup();
    void recordArguments(const std::vector<std::string>& args);
    // Records the executable's location and processes the options.
    void init();
    void processOptions();

    AutoPtr<LayeredConfiguration> _pConfig;
    std::vector<AutoPtr<Subsystem>> _subsystems;
    bool _initialized;
    std::string _command;
    std::vector<std::string> _args;
    OptionSet _options;
    bool _unixOptionStyle;
    Kivo::Logger* _pLogger;
    Kivo::Timestamp _startTime;
    bool _optionProcessingEnded;
    std::vector<std::string> _configurationFiles;

    static Application* _pInstance;
};

} // namespace Util
} // namespace Kivo

#endif
