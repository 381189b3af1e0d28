// A small application for the tests that need an executable in a place of
// their choosing: it prints what it recorded and found, and ends with the
// exit code it was asked for.

#include "kivo/exception.h"
#include "kivo/util/application.h"

#include <iostream>

using Kivo::Util::Application;
using Kivo::Util::Option;
using Kivo::Util::OptionSet;

// Options only set fields here; initialize() and main() act on them later. That lets a test stage
// a failure in either step and tell the two apart by exit code.
class ChildApp : public Application
{
protected:
    void defineOptions(OptionSet& options) override
    {
        Application::defineOptions(options);
        options.addOption(Option("load", "", "Load the configuration files."));
        // Declaring an argument makes a bare "exit" option an error while the command line is
        // parsed, before main() is reached.
        options.addOption(Option("exit", "", "Exit code of main.").argument("code"));
        options.addOption(Option("fail-init", "", "Fail in initialize."));
        options.addOption(Option("fail-main", "", "Fail in main."));
    }

    void handleOption(const std::string& name, const std::string& value) override
    {
        Application::handleOption(name, value);
        if (name == "load")
            _load = true;
        else if (name == "exit")
            _exitCode = std::stoi(value);
        else if (name == "fail-init")
            _failInit = true;
        else if (name == "fail-main")
            _failMain = true;
    }

    void initialize(Application& self) override
    {
        if (_load)
            std::cout << "count=" << loadConfiguration() << "\n";
        // Thrown after the count line is printed and before the base class initializes.
        if (_failInit)
            throw Kivo::DataException("bad configuration");
        Application::initialize(self);
    }

    int main(const std::vector<std::string>& args) override
    {
        // These keys are read without a default, so the program needs at least one argument for
        // argv[1] to exist.
        for (const char* key :
             {"application.path", "application.name", "application.baseName", "application.dir",
              "application.configDir", "application.argc", "application.argv[1]"})
            std::cout << key << "=" << config().getString(key) << "\n";
        // The empty default keeps this line in the output even if no configuration file set the
        // key.
        std::cout << "value=" << config().getString("test.value", "") << "\n";
        for (const std::string& arg : args)
            std::cout << "arg=" << arg << "\n";
        // Comes last so that the output is complete before main fails.
        if (_failMain)
            throw Kivo::IOException("main failed");
        return _exitCode;
    }

private:
    bool _load = false;
    bool _failInit = false;
    bool _failMain = false;
    int _exitCode = EXIT_OK;
};

int main(int argc, char** argv)
{
    Kivo::AutoPtr<ChildApp> pApp = new ChildApp;
    try
    {
        pApp->init(argc, argv);
    }
    catch (const Kivo::Exception& exc)
    {
        // An unknown option or a missing argument ends up here: it is logged, and run() is not
        // called.
        pApp->logger().log(exc);
        return Application::EXIT_CONFIG;
    }
    return pApp->run();
}
