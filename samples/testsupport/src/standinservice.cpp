#include "kivo/samplestest/standinservice.h"

#include "kivo/testsupport/waituntil.h"

#include <unistd.h>

#include <stdexcept>

namespace Kivo
{
namespace Test
{

namespace
{

// The distribution's interpreter: the Python packages the stand-ins need
// are installed for it, not for other interpreters on the PATH.
const std::string PYTHON("/usr/bin/python3");
const std::string LISTENING("listening on 127.0.0.1:");
// Longer than any test run; the stand-ins stop by themselves after it.
const std::string LIFETIME_SECONDS("120");

} // namespace

StandInService::StandInService(Kind kind, const std::string& service,
                               const std::map<std::string, std::string>& env)
{
    const std::string why = unavailable(kind);
    if (!why.empty())
        throw std::runtime_error(why);
    std::vector<std::string> argv;
    if (kind == SPYNE)
        argv = {PYTHON, KIVO_SPYNE_STANDIN, service, LIFETIME_SECONDS};
    else
        argv = {KIVO_GSOAP_STANDIN, LIFETIME_SECONDS};
    ChildProcess::Options options;
    options.outputFile = _dir.file("out");
    options.errorFile = _dir.file("err");
    options.environment = environmentEntries(env);
    _pProcess.reset(new ChildProcess(argv, options));
    // The stand-in prints its port once it listens.
    std::string line;
    auto firstLine = [&]
    {
        const std::string out = _dir.readFile("out");
        const std::string::size_type end = out.find('\n');
        line = out.substr(0, end);
        return end != std::string::npos;
    };
    const bool listening =
        _pProcess->pid() > 0 && waitUntil(firstLine, std::chrono::seconds(20), std::chrono::milliseconds(20));
    if (!listening || line.compare(0, LISTENING.size(), LISTENING) != 0)
        throw std::runtime_error(std::string(name(kind)) + " stand-in did not start: " + line +
                                 _dir.readFile("err"));
    _port = static_cast<unsigned short>(std::stoi(line.substr(LISTENING.size())));
}

std::string StandInService::unavailable(Kind kind)
{
    if (kind == GSOAP)
    {
        const std::string path(KIVO_GSOAP_STANDIN);
        if (path.empty() || access(path.c_str(), X_OK) != 0)
            return "the gSOAP stand-in was not built (soapcpp2 and gsoapssl++ missing when configuring)";
        return std::string();
    }
    static const std::string spyne = []
    {
        if (access(PYTHON.c_str(), X_OK) != 0)
            return PYTHON + " is missing";
        ProgramResult probe =
            runProgram({PYTHON, "-c", "import spyne, waitress, lxml"}, {}, std::chrono::seconds(30));
        return probe.exitCode == 0 ? std::string()
                                   : "python3-spyne, python3-waitress or python3-lxml is missing";
    }();
    return spyne;
}

std::string StandInService::uri(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(_port) + path;
}

} // namespace Test
} // namespace Kivo
