#ifndef KIVO_SAMPLESTEST_PROGRAMRUN_H
#define KIVO_SAMPLESTEST_PROGRAMRUN_H

#include <chrono>
#include <map>
#include <string>
#include <vector>

namespace Kivo
{
namespace Test
{

// What a program run to its end left behind.
struct ProgramResult
{
    // -1 when the program did not exit normally within the time.
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Runs a program (argv[0] a path) to its end, at most timeout, with env
// adding to or replacing the test's environment; a program still running
// then is killed.
ProgramResult runProgram(const std::vector<std::string>& argv,
                         const std::map<std::string, std::string>& env = {},
                         std::chrono::milliseconds timeout = std::chrono::seconds(30));

// "NAME=value" entries for ChildProcess::Options.
std::vector<std::string> environmentEntries(const std::map<std::string, std::string>& env);

} // namespace Test
} // namespace Kivo

#endif
