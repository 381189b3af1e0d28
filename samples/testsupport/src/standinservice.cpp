#include "kivo/samplestest/standinservice.h"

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
    // The environment goes through env: the peer inherits the test's own.
    std::vector<std::string> argv{"env"};
    for (const std::string& entry : environmentEntries(env))
        argv.push_back(entry);
    if (kind == SPYNE)
        argv.insert(argv.end(), {PYTHON, KIVO_SPYNE_STANDIN, service, LIFETIME_SECONDS});
    else
        argv.insert(argv.end(), {KIVO_GSOAP_STANDIN, LIFETIME_SECONDS});
    _pProcess.reset(new PeerProcess(argv, std::stoi(LIFETIME_SECONDS)));
    // The stand-in prints its port once it listens.
    const std::string line = _pProcess->waitForLine(LISTENING, 20000);
    if (line.compare(0, LISTENING.size(), LISTENING) != 0)
        throw std::runtime_error(std::string(name(kind)) + " stand-in did not start: " + _pProcess->output());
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
