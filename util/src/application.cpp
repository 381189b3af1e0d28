/*
 * Drives a program from its command line to its exit code. Construction runs setup, which builds
 * the layered configuration, adds the logging subsystem and claims the single instance. The init
 * forms record the arguments and the executable's path as "application." properties, then separate
 * options from plain arguments. run initialises the subsystems, passes the remaining arguments to
 * main and uninitialises the subsystems once main has returned. A subsystem must therefore be
 * added before init for its options to be known, and before run to be initialised.
 */
#include "kivo/util/application.h"

#include "application_posix.h"
#include "kivo/bugcheck.h"
#include "kivo/consolechannel.h"
#include "kivo/exception.h"
#include "kivo/file.h"
#include "kivo/numberformatter.h"
#include "kivo/stringfunctions.h"
#include "kivo/unicodeconverter.h"
#include "kivo/util/inifileconfiguration.h"
#include "kivo/util/loggingsubsystem.h"
#include "kivo/util/mapconfiguration.h"
#include "kivo/util/optionprocessor.h"
#include "kivo/util/propertyfileconfiguration.h"
#include "kivo/util/systemconfiguration.h"
#include "kivo/util/xmlconfiguration.h"

#include <exception>

namespace Kivo
{
namespace Util
{

namespace
{

const int PRIO_APPLICATION = -100;
const int PRIO_SYSTEM = 100;

// The configuration class a file of this extension holds, made from the
// file; null for an extension of no configuration format.
AbstractConfiguration* configurationForFile(const std::string& extension, const std::string& path)
{
    // Case is ignored, so "INI" works like "ini". Both callers put the result straight into an
    // AutoPtr, which takes charge of the new object.
    if (Kivo::icompare(extension, "properties") == 0)
        return new PropertyFileConfiguration(path);
    if (Kivo::icompare(extension, "ini") == 0)
        return new IniFileConfiguration(path);
    if (Kivo::icompare(extension, "xml") == 0)
        return new XMLConfiguration(path);
    return nullptr;
}

} // namespace

// Points to the one live application without owning it. setup asserts that it is null, and the
// destructor clears it so that another application can follow.
Application* Application::_pInstance = nullptr;

Application::Application()
    : _pConfig(new LayeredConfiguration), _initialized(false), _unixOptionStyle(true),
      _pLogger(&Kivo::Logger::get("ApplicationStartup")), _optionProcessingEnded(false)
{
    setup();
}

// Options are processed here while only the Application part of the object exists, so
// defineOptions and handleOption of a derived class are not reached.
Application::Application(int argc, char* argv[])
    : _pConfig(new LayeredConfiguration), _initialized(false), _unixOptionStyle(true),
      _pLogger(&Kivo::Logger::get("ApplicationStartup")), _optionProcessingEnded(false)
{
    setup();
    init(argc, argv);
}

Application::~Application()
{
    _pInstance = nullptr;
}

void Application::setup()
{
    KIVO_ASSERT(_pInstance == 0);
    // Both layers must be in place before init writes its properties. The pointers come straight
    // from new and are passed with false at the end; loadConfiguration, whose AutoPtr keeps a
    // reference of its own, passes true.
    _pConfig->add(new SystemConfiguration, PRIO_SYSTEM, false, false);
    _pConfig->add(new MapConfiguration, PRIO_APPLICATION, true, false);
    // First in the list, so logging is initialised before the subsystems added later and
    // uninitialised after them.
    addSubsystem(new LoggingSubsystem);
    useUnixOptionStyle(false);
    _pInstance = this;
    // Until the logging subsystem has read the configuration, everything
    // logged goes to the console.
    AutoPtr<Kivo::ConsoleChannel> pConsole(new Kivo::ConsoleChannel);
    Kivo::Logger::setChannel("", pConsole.get());
    ApplicationImpl::ignoreBrokenPipe();
}

void Application::init(int argc, char* argv[])
{
    // A process can be started with no arguments at all; the vector form
    // then reports it instead of reading past the end.
    init(std::vector<std::string>(argv, argv + (argc > 0 ? argc : 0)));
}

// Converts to UTF-8 so that both command-line forms share one path from here on.
void Application::init(int argc, wchar_t* argv[])
{
    std::vector<std::string> args;
    for (int i = 0; i < argc; ++i)
    {
        std::string arg;
        Kivo::UnicodeConverter::toUTF8(argv[i], arg);
        args.push_back(arg);
    }
    init(args);
}

void Application::init(const std::vector<std::string>& args)
{
    recordArguments(args);
    init();
}

// Keeps the whole command line, program name included: for "app /v in", application.argc is 3 and
// application.argv[0] is "app". These properties stay complete when processOptions later erases
// entries from _args.
void Application::recordArguments(const std::vector<std::string>& args)
{
    KIVO_ASSERT(!args.empty());
    _command = args.front();
    _pConfig->setInt("application.argc", int(args.size()));
    _args = args;
    for (std::size_t i = 0; i < args.size(); ++i)
        _pConfig->setString("application.argv[" + Kivo::NumberFormatter::format(int(i)) + "]", args[i]);
}

// Needs recordArguments to have run, since processOptions erases the first entry of _args. The
// path properties are set before the options are processed, so option callbacks can read them.
// application.configDir starts as the executable's directory, and loadConfiguration may replace
// it.
void Application::init()
{
    Kivo::Path appPath;
    getApplicationPath(appPath);
    const std::string dir = appPath.parent().toString();
    _pConfig->setString("application.path", appPath.toString());
    _pConfig->setString("application.name", appPath.getFileName());
    _pConfig->setString("application.baseName", appPath.getBaseName());
    _pConfig->setString("application.dir", dir);
    _pConfig->setString("application.configDir", dir);
    processOptions();
}

void Application::processOptions()
{
    defineOptions(_options);
    OptionProcessor processor(_options);
    processor.setUnixStyle(_unixOptionStyle);
    // Drops the program name, so that it is neither parsed as an option nor passed to main.
    _args.erase(_args.begin());
    auto it = _args.begin();
    while (it != _args.end() && !_optionProcessingEnded)
    {
        std::string name;
        std::string value;
        if (processor.process(*it, name, value))
        {
            // An argument can be consumed without yielding an option name; it is erased all the
            // same, with nothing to handle.
            if (!name.empty())
                handleOption(name, value);
            it = _args.erase(it);
        }
        else
        {
            ++it;
        }
    }
    // Once processing has been ended early, the remaining arguments stay in _args unread, so a
    // required option among them could not have been seen.
    if (!_optionProcessingEnded)
        processor.checkRequired();
}

// Takes over the pointer in a counted reference. The position in the list sets the order: forwards
// for initialising, backwards for uninitialising.
void Application::addSubsystem(Subsystem* pSubsystem)
{
    KIVO_ASSERT_NOT_NULL(pSubsystem);
    _subsystems.push_back(AutoPtr<Subsystem>(pSubsystem));
}

LayeredConfiguration& Application::config() const
{
    return *const_cast<LayeredConfiguration*>(_pConfig.get());
}

Kivo::Logger& Application::logger() const
{
    KIVO_ASSERT_NOT_NULL(_pLogger);
    return *_pLogger;
}

// Only the address is kept, so the logger must outlive its use here.
void Application::setLogger(Kivo::Logger& logger)
{
    _pLogger = &logger;
}

// Relies on the property that init() sets; without it getString throws NotFoundException.
std::string Application::programName() const
{
    return config().getString("application.baseName");
}

Kivo::Timespan Application::uptime() const
{
    return Kivo::Timespan(_startTime.elapsed());
}

Application& Application::instance()
{
    KIVO_ASSERT_NOT_NULL(_pInstance);
    return *_pInstance;
}

const char* Application::name() const
{
    return "Application";
}

void Application::initialize(Application& self)
{
    for (AutoPtr<Subsystem>& pSubsystem : _subsystems)
    {
        logger().debug(std::string("Initializing subsystem: ") + pSubsystem->name());
        pSubsystem->initialize(self);
    }
    // Set only when every subsystem has been initialised; until then uninitialize returns at once.
    _initialized = true;
}

void Application::uninitialize()
{
    if (!_initialized)
        return;
    for (auto it = _subsystems.rbegin(); it != _subsystems.rend(); ++it)
    {
        logger().debug(std::string("Uninitializing subsystem: ") + (*it)->name());
        (*it)->uninitialize();
    }
    _initialized = false;
}

// Goes forwards, unlike uninitialize, because each subsystem is taken down and brought up again by
// its own reinitialize before the next one's turn. _initialized is left as it is.
void Application::reinitialize(Application& self)
{
    for (AutoPtr<Subsystem>& pSubsystem : _subsystems)
    {
        logger().debug(std::string("Re-initializing subsystem: ") + pSubsystem->name());
        pSubsystem->reinitialize(self);
    }
}

void Application::defineOptions(OptionSet& options)
{
    for (AutoPtr<Subsystem>& pSubsystem : _subsystems)
        pSubsystem->defineOptions(options);
}

int Application::run()
{
    // rc holds the code for a failure in the current phase: EXIT_CONFIG during initialize,
    // EXIT_SOFTWARE during main. After that it is main's own result, which stands even if
    // uninitialize throws.
    int rc = EXIT_CONFIG;
    try
    {
        initialize(*this);
        rc = EXIT_SOFTWARE;
        rc = main(_args);
        uninitialize();
    }
    catch (const Kivo::Exception& exc)
    {
        logger().log(exc);
    }
    catch (const std::exception& exc)
    {
        logger().error(exc.what());
    }
    catch (...)
    {
        logger().fatal("system exception");
    }
    return rc;
}

void Application::handleOption(const std::string& name, const std::string& value)
{
    const Option& option = _options.getOption(name);
    // Validation comes first, so a validator that throws keeps the value from being stored or
    // reaching the callback.
    if (OptionValidator* pValidator = option.validator())
        pValidator->validate(option, value);
    if (!option.binding().empty())
    {
        AbstractConfiguration* pConfig = option.config();
        if (!pConfig)
            pConfig = _pConfig.get();
        pConfig->setString(option.binding(), value);
    }
    // Runs after the binding is written, so the callback can already read the new value from the
    // configuration.
    if (const AbstractOptionCallback* pCallback = option.callback())
        pCallback->invoke(name, value);
}

int Application::main(const std::vector<std::string>&)
{
    return EXIT_OK;
}

// Loads every format found, not just the first, all at the same priority. With "tool.ini" and
// "tool.xml" beside the program "tool", both are added and the result is 2; no file at all gives 0
// and is no error.
int Application::loadConfiguration(int priority)
{
    Kivo::Path appPath;
    getApplicationPath(appPath);
    int count = 0;
    Kivo::Path lastFound;
    for (const char* extension : {"properties", "ini", "xml"})
    {
        Kivo::Path cfgPath;
        if (findAppConfigFile(appPath.getBaseName(), extension, cfgPath))
        {
            // Never null here, since the loop tries just the three extensions that
            // configurationForFile knows.
            AutoPtr<AbstractConfiguration> pConfig(configurationForFile(extension, cfgPath.toString()));
            _pConfig->add(pConfig.get(), priority, false, true);
            _configurationFiles.push_back(cfgPath.toString());
            lastFound = cfgPath;
            ++count;
        }
    }
    if (count > 0)
        _pConfig->setString("application.configDir", lastFound.parent().toString());
    return count;
}

// Takes the path as given, without the search in findFile, and leaves application.configDir alone.
// An unsupported extension throws before anything is added or recorded.
void Application::loadConfiguration(const std::string& path, int priority)
{
    const Kivo::Path confPath(path);
    const std::string extension = confPath.getExtension();
    AutoPtr<AbstractConfiguration> pConfig(configurationForFile(extension, confPath.toString()));
    if (!pConfig)
        throw Kivo::InvalidArgumentException("Unsupported configuration file type", extension);
    _pConfig->add(pConfig.get(), priority, false, true);
    _configurationFiles.push_back(confPath.toString());
}

// An absolute path is accepted without checking that the file exists. A relative one is replaced
// by its full path on success and left unchanged on failure.
bool Application::findFile(Kivo::Path& path) const
{
    if (path.isAbsolute())
        return true;
    // Only the executable's own directory: a directory above it may be one
    // that other users can write to (a build tree under /tmp), and a file
    // put there would configure the program.
    Kivo::Path appPath;
    getApplicationPath(appPath);
    const Kivo::Path candidate(appPath.parent(), path);
    if (!Kivo::File(candidate).exists())
        return false;
    path = candidate;
    return true;
}

bool Application::findAppConfigFile(const std::string& appName, const std::string& extension,
                                    Kivo::Path& path) const
{
    // The debug branch below reads the last character of the name, which an empty name does not
    // have.
    KIVO_ASSERT(!appName.empty());
    Kivo::Path candidate(appName);
    candidate.setExtension(extension);
    bool found = findFile(candidate);
#if defined(KIVO_DEBUG)
    // A debug program named with a trailing "d" uses the release program's
    // configuration.
    if (!found && appName[appName.size() - 1] == 'd')
    {
        candidate = Kivo::Path(appName.substr(0, appName.size() - 1));
        candidate.setExtension(extension);
        found = findFile(candidate);
    }
#endif
    if (found)
        path = candidate;
    return found;
}

// An empty result from executablePath means the path could not be determined, and init() cannot go
// on without it.
void Application::getApplicationPath(Kivo::Path& appPath) const
{
    const std::string path = ApplicationImpl::executablePath();
    if (path.empty())
        throw Kivo::SystemException("Cannot get application file name.");
    appPath.parse(path);
}

} // namespace Util
} // namespace Kivo
