#ifndef KIVO_TESTSUPPORT_EXTERNALTOOL_H
#define KIVO_TESTSUPPORT_EXTERNALTOOL_H

#include <cstdio>
#include <stdexcept>
#include <string>
#include <sys/wait.h>

namespace Kivo
{
namespace Test
{

// Runs a fixed shell command line written by a test (never outside input)
// and returns what it printed on standard output. Throws std::runtime_error
// when the command cannot be started or does not exit with status 0.
inline std::string runCommand(const std::string& command)
{
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        throw std::runtime_error("cannot run: " + command);
    std::string output;
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0)
        output.append(buffer, n);
    int status = ::pclose(pipe);
    if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("command failed: " + command);
    return output;
}

// Whether a program of that name is on the search path.
inline bool haveCommand(const std::string& name)
{
    try
    {
        runCommand("command -v '" + name + "' >/dev/null 2>&1");
        return true;
    }
    catch (const std::runtime_error&)
    {
        return false;
    }
}

// The text quoted for the shell, so a path with blanks stays one word.
inline std::string shellQuote(const std::string& text)
{
    std::string quoted("'");
    for (char c : text)
    {
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    quoted += '\'';
    return quoted;
}

// Why GUPnP 1.6 cannot be used from /usr/bin/python3 here, or "".
inline std::string whyGUPnPIsMissing()
{
    try
    {
        runCommand("/usr/bin/python3 -c 'import gi; gi.require_version(\"GUPnP\", \"1.6\"); "
                   "gi.require_version(\"GSSDP\", \"1.6\"); from gi.repository import GUPnP, GSSDP' "
                   "2>/dev/null");
        return "";
    }
    catch (const std::runtime_error&)
    {
        return "GUPnP 1.6 for /usr/bin/python3 is not installed (gir1.2-gupnp-1.6, gir1.2-gssdp-1.6, "
               "python3-gi)";
    }
}

} // namespace Test
} // namespace Kivo

#endif
