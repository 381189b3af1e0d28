// A small server program for the tests: it notes in a file what it does,
// waits for termination as many rounds as asked, and ends with the exit
// code it was asked for.

#include "kivo/process.h"
#include "kivo/thread.h"
#include "kivo/util/serverapplication.h"

#include <fstream>

using Kivo::Util::Option;
using Kivo::Util::OptionSet;
using Kivo::Util::ServerApplication;

// Leaves a trail of lines in the mark file, from which a test can follow its progress from
// outside: first the interactive flag, then a "waiting" and a "terminated" line for each round.
// The options set how many rounds there are and how long it sleeps before and after them.
class ServerChild : public ServerApplication
{
public:
    // Set in the constructor so that it is in force before run() parses the command line.
    ServerChild() { useUnixOptionStyle(true); }

protected:
    void defineOptions(OptionSet& options) override
    {
        ServerApplication::defineOptions(options);
        options.addOption(Option("mark", "", "File to note the steps in.").argument("file"));
        options.addOption(Option("exit", "", "Exit code of main.").argument("code"));
        options.addOption(Option("rounds", "", "Times to wait for termination.").argument("count"));
        options.addOption(Option("delay", "", "Milliseconds to sleep before waiting.").argument("ms"));
        options.addOption(Option("linger", "", "Milliseconds to sleep after the last wait.").argument("ms"));
        options.addOption(Option("pid", "", "Note the process id first."));
        options.addOption(
            Option("termination-timeout", "", "Milliseconds an interrupt waits to be picked up.")
                .argument("ms"));
    }

    void handleOption(const std::string& name, const std::string& value) override
    {
        ServerApplication::handleOption(name, value);
        // Options take effect as they arrive. The pid option writes its line at once, so the mark
        // option has to come before it; otherwise _mark is still empty and note() drops the line.
        if (name == "mark")
            _mark = value;
        else if (name == "exit")
            _exitCode = std::stoi(value);
        else if (name == "rounds")
            _rounds = std::stoi(value);
        else if (name == "delay")
            _delay = std::stol(value);
        else if (name == "linger")
            _linger = std::stol(value);
        else if (name == "termination-timeout")
            setTerminationTimeout(std::stol(value));
        else if (name == "pid")
            note("pid=" + std::to_string(Kivo::Process::id()));
    }

    int main(const std::vector<std::string>&) override
    {
        // Noted before the delay, so the file shows that main has started while the process still
        // sleeps.
        note(std::string("main interactive=") + (isInteractive() ? "1" : "0"));
        if (_delay > 0)
            Kivo::Thread::sleep(_delay);
        // With 2 rounds the file gets waiting, terminated, waiting, terminated; with 0 the program
        // goes on without waiting at all.
        for (int round = 0; round < _rounds; ++round)
        {
            note("waiting");
            waitForTermination();
            note("terminated");
        }
        if (_linger > 0)
            Kivo::Thread::sleep(_linger);
        return _exitCode;
    }

private:
    void note(const std::string& line)
    {
        if (_mark.empty())
            return;
        // Opened and closed on each call, so a line is handed to the system before the process
        // blocks in a wait. Append mode keeps the earlier lines.
        std::ofstream out(_mark, std::ios::app);
        out << line << "\n";
    }

    std::string _mark;
    int _exitCode = EXIT_OK;
    int _rounds = 1;
    long _delay = 0;
    long _linger = 0;
};

int main(int argc, char** argv)
{
    Kivo::AutoPtr<ServerChild> pApp = new ServerChild;
    return pApp->run(argc, argv);
}
