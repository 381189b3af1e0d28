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

} // namespace Test
} // namespace Kivo

#endif
