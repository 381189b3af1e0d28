/*
 * Drives Application from construction to exit through TestApp, whose options, result and
 * exceptions the tests choose. A test builds a TestApp, sets its fields or adds subsystems, and
 * compares the journal, the handled options or the captured log afterwards. The order of calls
 * matters: init processes the command line, then run initialises the subsystems, calls main and,
 * if that succeeds, shuts them down. One Application may exist at a time, so a new one is made
 * after the previous AutoPtr has let go.
 */
#include "logcapture.h"

#include "kivo/path.h"
#include "kivo/testsupport/temporarydirectory.h"
#include "kivo/util/application.h"
#include "kivo/util/mapconfiguration.h"
#include "kivo/util/optionexception.h"

#include <gtest/gtest.h>

#include <csignal>
#include <stdexcept>
#include <string>
#include <vector>

using namespace Kivo::Util;
using Args = std::vector<std::string>;

namespace
{

// Records the calls it gets in a journal shared with the test.
class JournalSubsystem : public Subsystem
{
public:
    // Keeps a reference to the journal and the bare name pointer, so both have to outlive the
    // calls on the subsystem. The tests pass string literals and a member of the application.
    JournalSubsystem(const char* name, std::vector<std::string>& journal, bool failInit = false)
        : _name(name), _journal(journal), _failInit(failInit)
    {
    }

    const char* name() const override { return _name; }
    void initialize(Application&) override
    {
        // Recorded before the throw, so that a failed start still shows in the journal.
        _journal.push_back(std::string("init ") + _name);
        if (_failInit)
            throw Kivo::IOException("cannot start", _name);
    }
    void uninitialize() override { _journal.push_back(std::string("uninit ") + _name); }
    void defineOptions(OptionSet& options) override
    {
        // An option named after the subsystem shows whether init takes in the options that
        // subsystems define.
        options.addOption(Option(std::string("opt-") + _name, ""));
    }

private:
    const char* _name;
    std::vector<std::string>& _journal;
    bool _failInit;
};

class RejectingValidator : public OptionValidator
{
public:
    void validate(const Option& option, const std::string& value) override
    {
        // Here the name means the option exception from Kivo::Util, not the
        // Kivo::InvalidArgumentException that the configuration file test catches.
        if (value == "bad")
            throw InvalidArgumentException(option.fullName() + " must not be bad");
    }
};

// What main does is chosen by the test.
enum class MainAction
{
    Return3,
    ThrowKivo,
    ThrowStd,
    ThrowOther
};

class TestApp : public Application
{
public:
    explicit TestApp(bool unixStyle = false) { useUnixOptionStyle(unixStyle); }

    std::vector<std::string> journal;
    std::vector<std::string> handled;
    Args mainArgs;
    MainAction action = MainAction::Return3;
    // Has to be set before init, during which defineOptions reads it.
    bool mustBeGiven = false;
    Kivo::AutoPtr<MapConfiguration> pOwnConfig = new MapConfiguration;

    void onHelp(const std::string& name, const std::string&)
    {
        handled.push_back("callback " + name);
        // Ends option handling, so the rest of the command line goes to main as it stands, options
        // included.
        endOptionProcessing();
    }

protected:
    void defineOptions(OptionSet& options) override
    {
        Application::defineOptions(options);
        options.addOption(Option("opt", "o"));
        options.addOption(Option("help", "h").callback(OptionCallback<TestApp>(this, &TestApp::onHelp)));
        options.addOption(Option("define", "D").repeatable(true).argument("value").binding("app.define"));
        // Bound to a configuration of its own, so the value must land there and not in the
        // application's.
        options.addOption(Option("own", "w")
                              .argument("value")
                              .binding("own.key", pOwnConfig.get())
                              .validator(new RejectingValidator));
        options.addOption(Option("must", "m", "", mustBeGiven));
    }

    void handleOption(const std::string& name, const std::string& value) override
    {
        // Entered before the base class acts, so for help the list shows "help=" first and the
        // callback after it.
        handled.push_back(name + "=" + value);
        Application::handleOption(name, value);
    }

    int main(const Args& args) override
    {
        mainArgs = args;
        journal.push_back("main");
        switch (action)
        {
        case MainAction::ThrowKivo:
            throw Kivo::NotFoundException("missing thing");
        case MainAction::ThrowStd:
            throw std::runtime_error("standard failure");
        case MainAction::ThrowOther:
            // An int is no exception class and carries no text, so it gets past handlers for Kivo
            // and standard exceptions.
            throw 42;
        default:
            return 3;
        }
    }
};

class ApplicationTest : public Kivo::Test::LoggingFixture
{
};

} // namespace

TEST_F(ApplicationTest, RecordsArgumentsAndTheExecutableAndPassesPlainArgumentsToMain)
{
    Kivo::AutoPtr<TestApp> pApp = new TestApp;
    // In the slash style "-x" is a plain argument. /opt is used up as an option, and the other
    // three go to main.
    pApp->init(Args{"prog", "/opt", "file1", "-x", "file2"});
    LayeredConfiguration& config = pApp->config();
    // The count and the argv entries cover the full command line, with the program name and the
    // used options.
    EXPECT_EQ(config.getInt("application.argc"), 5);
    const Args expected{"prog", "/opt", "file1", "-x", "file2"};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(config.getString("application.argv[" + std::to_string(i) + "]"), expected[i]);
    EXPECT_FALSE(config.hasProperty("application.argv[5]"));

    const Kivo::Path path(config.getString("application.path"));
    EXPECT_TRUE(path.isAbsolute());
    // The name comes from the running executable and not from the "prog" passed as first argument.
    EXPECT_EQ(config.getString("application.name"), "appframe_tests");
    EXPECT_EQ(config.getString("application.baseName"), "appframe_tests");
    EXPECT_EQ(pApp->programName(), "appframe_tests");
    EXPECT_EQ(config.getString("application.dir"), path.parent().toString());
    EXPECT_EQ(config.getString("application.dir").back(), '/');
    EXPECT_EQ(config.getString("application.configDir"), config.getString("application.dir"));
    EXPECT_EQ(pApp->handled, Args{"opt="});

    EXPECT_EQ(pApp->run(), 3);
    EXPECT_EQ(pApp->mainArgs, (Args{"file1", "-x", "file2"}));
    EXPECT_EQ(&Application::instance(), pApp.get());
    EXPECT_GE(pApp->uptime().totalMicroseconds(), 0);
}

TEST_F(ApplicationTest, HandlesOptionsByValidatorBindingAndCallback)
{
    Kivo::AutoPtr<TestApp> pApp = new TestApp;
    // An option's argument may follow a colon, an equals sign or come as the next word. define is
    // bound twice before help, so the b of the second replaces the a.
    pApp->init(Args{"prog", "/define:a", "/own", "x", "/define=b", "/help", "/unknown", "/define:c", "last"});
    // Option handling stopped after the callback: no error for /unknown, the
    // rest stays for main.
    EXPECT_EQ(pApp->handled, (Args{"define=a", "own=x", "define=b", "help=", "callback help"}));
    EXPECT_EQ(pApp->config().getString("app.define"), "b");
    EXPECT_EQ(pApp->pOwnConfig->getString("own.key"), "x");
    EXPECT_FALSE(pApp->config().hasProperty("own.key"));
    pApp->run();
    EXPECT_EQ(pApp->mainArgs, (Args{"/unknown", "/define:c", "last"}));
}

TEST_F(ApplicationTest, OptionErrorsLeaveInit)
{
    // "--" ends the options, so the bad value behind it is plain text. A plain argument does not
    // end them: /must after x still counts. A required option is checked once the arguments are
    // through, which is why "x" alone fails, while a callback that stops the processing also skips
    // this check.
    const struct
    {
        Args args;
        bool unixStyle;
        const char* error;
    } rows[] = {
        {{"prog", "/own:bad"}, false, "Invalid option argument: own must not be bad"},
        {{"prog", "/nothing"}, false, "Unknown option specified: nothing"},
        {{"prog", "/must", "/define"}, false, "Missing option argument: define requires value"},
        {{"prog", "-Dx", "--own", "bad"}, true, "Invalid option argument: own must not be bad"},
        {{"prog", "-m", "-Dx", "--", "--own:bad"}, true, ""},
        {{"prog", "x", "/must"}, false, ""},
        {{"prog", "x"}, false, "Required option not specified: must"},
        // Stopped option processing checks nothing more.
        {{"prog", "/help", "/must:x"}, false, ""},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.error);
        // Lives for one pass of the loop, since a second application beside it would be refused.
        Kivo::AutoPtr<TestApp> pApp = new TestApp(row.unixStyle);
        pApp->mustBeGiven = true;
        std::string error;
        try
        {
            pApp->init(row.args);
        }
        catch (const OptionException& exc)
        {
            error = exc.displayText();
        }
        EXPECT_EQ(error, row.error);
    }
}

TEST_F(ApplicationTest, SubsystemsStartInOrderAndStopInReverse)
{
    Kivo::AutoPtr<TestApp> pApp = new TestApp;
    pApp->addSubsystem(new JournalSubsystem("A", pApp->journal));
    pApp->addSubsystem(new JournalSubsystem("B", pApp->journal));
    pApp->init(Args{"prog", "/opt-A"});
    EXPECT_EQ(pApp->handled, Args{"opt-A="});
    // Capturing starts after init, yet the log holds the start messages, because the subsystems
    // are initialised by run. The logger name changes from ApplicationStartup to Application once
    // the Logging Subsystem is up.
    captureAll();
    EXPECT_EQ(pApp->run(), 3);
    EXPECT_EQ(pApp->journal, (Args{"init A", "init B", "main", "uninit B", "uninit A"}));
    EXPECT_EQ(
        logged(),
        (Args{"7 ApplicationStartup: Initializing subsystem: Logging Subsystem",
              "7 Application: Initializing subsystem: A", "7 Application: Initializing subsystem: B",
              "7 Application: Uninitializing subsystem: B", "7 Application: Uninitializing subsystem: A",
              "7 Application: Uninitializing subsystem: Logging Subsystem"}));
    pApp->uninitialize(); // a second time does nothing
    EXPECT_EQ(pApp->journal.size(), 5u);

    pApp->journal.clear();
    // Goes forward through the subsystems and stops and restarts one before turning to the next,
    // unlike the shutdown, which runs backward.
    pApp->reinitialize(*pApp);
    EXPECT_EQ(pApp->journal, (Args{"uninit A", "init A", "uninit B", "init B"}));
    EXPECT_EQ(logged().back(), "7 Application: Re-initializing subsystem: B");
}

TEST_F(ApplicationTest, RunReturnsTheExitCodeOfTheStepThatFailed)
{
    // A subsystem that fails to start gives 78, an exception out of main gives 70 for the three
    // kinds tried here. When B fails, its start is in the journal but main is not. The thrown int
    // has no message, so a fixed text is logged.
    const struct
    {
        bool failInit;
        MainAction action;
        int rc;
        const char* log;
        std::vector<std::string> journal;
    } rows[] = {
        {true, MainAction::Return3, 78, "3 Application: I/O error: cannot start: B", {"init A", "init B"}},
        {false,
         MainAction::ThrowKivo,
         70,
         "3 Application: Not found: missing thing",
         {"init A", "init B", "main"}},
        {false, MainAction::ThrowStd, 70, "3 Application: standard failure", {"init A", "init B", "main"}},
        {false, MainAction::ThrowOther, 70, "1 Application: system exception", {"init A", "init B", "main"}},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.rc);
        Kivo::AutoPtr<TestApp> pApp = new TestApp;
        pApp->addSubsystem(new JournalSubsystem("A", pApp->journal));
        pApp->addSubsystem(new JournalSubsystem("B", pApp->journal, row.failInit));
        pApp->action = row.action;
        pApp->init(Args{"prog"});
        captureAll();
        EXPECT_EQ(pApp->run(), row.rc);
        // Nothing is uninitialised after a failure.
        EXPECT_EQ(pApp->journal, row.journal);
        // back() on an empty vector is undefined, so the test stops here if nothing was logged.
        ASSERT_FALSE(logged().empty());
        EXPECT_EQ(logged().back(), row.log);
    }
}

TEST_F(ApplicationTest, ProgrammingErrorsAreReported)
{
    EXPECT_THROW(Application::instance(), Kivo::NullPointerException);
    {
        Kivo::AutoPtr<TestApp> pApp = new TestApp;
        // The refused second application must leave the first one registered. The end of the block
        // destroys the first, after which instance() throws as it did at the start.
        EXPECT_THROW(TestApp(), Kivo::AssertionViolationException);
        EXPECT_EQ(&Application::instance(), pApp.get());
        EXPECT_THROW(pApp->addSubsystem(nullptr), Kivo::NullPointerException);
        // The list must hold at least the program name.
        EXPECT_THROW(pApp->init(Args{}), Kivo::AssertionViolationException);
        // The cast picks the char overload; a bare nullptr would fit the wchar_t one just as well.
        EXPECT_THROW(pApp->init(0, static_cast<char**>(nullptr)), Kivo::AssertionViolationException);
    }
    EXPECT_THROW(Application::instance(), Kivo::NullPointerException);
}

TEST_F(ApplicationTest, TakesNarrowAndWideArgumentVectors)
{
    {
        // Arrays are used because argv holds char*, to which a string literal does not convert.
        // The inner blocks end one application before the next is made.
        char arg0[] = "prog";
        char arg1[] = "--opt";
        char arg2[] = "caf\xc3\xa9";
        char* argv[] = {arg0, arg1, arg2, nullptr};
        Kivo::AutoPtr<TestApp> pApp = new TestApp(true);
        pApp->init(3, argv);
        EXPECT_EQ(pApp->handled, Args{"opt="});
        pApp->run();
        EXPECT_EQ(pApp->mainArgs, Args{"caf\xc3\xa9"});
    }
    {
        // Wide text must arrive as UTF-8: U+00E9 turns into the bytes c3 a9.
        wchar_t arg0[] = L"prog";
        wchar_t arg1[] = L"caf\u00e9";
        wchar_t* argv[] = {arg0, arg1, nullptr};
        Kivo::AutoPtr<TestApp> pApp = new TestApp;
        pApp->init(2, argv);
        EXPECT_EQ(pApp->config().getString("application.argv[1]"), "caf\xc3\xa9");
    }
}

TEST_F(ApplicationTest, SetUpGivesTheLayersTheLoggerAndIgnoresBrokenPipes)
{
    Kivo::AutoPtr<TestApp> pApp = new TestApp;
    EXPECT_STREQ(pApp->name(), "Application");
    EXPECT_EQ(pApp->logger().name(), "ApplicationStartup");
    // The system layer answers, the application layer takes writes.
    EXPECT_TRUE(pApp->config().hasProperty("system.osName"));
    pApp->config().setString("x.y", "1");
    EXPECT_EQ(pApp->config().getString("x.y"), "1");
    struct sigaction action = {};
    // A null new action makes sigaction report the current one without changing it. The signal is
    // already ignored after construction, before init is called.
    ASSERT_EQ(::sigaction(SIGPIPE, nullptr, &action), 0);
    EXPECT_EQ(action.sa_handler, SIG_IGN);

    pApp->init(Args{"prog"});
    // Set after init and still in time, because the logger is not replaced until run.
    pApp->config().setString("application.logger", "my.logger");
    pApp->run();
    EXPECT_EQ(pApp->logger().name(), "my.logger");
}

TEST_F(ApplicationTest, LoadsOneConfigurationFileByItsExtension)
{
    Kivo::Test::TemporaryDirectory dir;
    // The first three files define the same key, so the value read tells which of them answers.
    // The upper-case INI checks that the letter case of an extension does not matter.
    const std::string properties = dir.writeFile("a.properties", "test.value = from properties\n");
    const std::string ini = dir.writeFile("b.INI", "[test]\nvalue = from ini\n");
    const std::string xml = dir.writeFile("c.xml", "<config><test><value>from xml</value></test></config>");
    const std::string cfg = dir.writeFile("d.cfg", "test.value = x\n");
    const std::string none = dir.writeFile("e", "test.value = x\n");

    Kivo::AutoPtr<TestApp> pApp = new TestApp;
    pApp->init(Args{"prog"});
    const std::string configDir = pApp->config().getString("application.configDir");
    pApp->loadConfiguration(properties, 0);
    EXPECT_EQ(pApp->config().getString("test.value"), "from properties");
    // At equal priority the file loaded later answers first. The XML file at -1 comes before both,
    // so a smaller number ranks higher.
    pApp->loadConfiguration(ini, 0);
    EXPECT_EQ(pApp->config().getString("test.value"), "from ini");
    pApp->loadConfiguration(xml, -1);
    EXPECT_EQ(pApp->config().getString("test.value"), "from xml");
    EXPECT_EQ(pApp->config().getString("application.configDir"), configDir);

    // std::pair deduces const char* for both literals, so the two entries have one type in spite
    // of their different lengths.
    for (const auto& [path, extension] : {std::pair{cfg, "cfg"}, std::pair{none, ""}})
    {
        try
        {
            pApp->loadConfiguration(path, 0);
            ADD_FAILURE() << path;
        }
        catch (const Kivo::InvalidArgumentException& exc)
        {
            EXPECT_EQ(exc.message(), std::string("Unsupported configuration file type") +
                                         (*extension ? std::string(": ") + extension : ""));
        }
    }
}
