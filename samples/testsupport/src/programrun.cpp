/*
 * Runs a program in a child process and returns its exit code with all it wrote, which travels
 * through files in a temporary directory that lives as long as the call.
 */
#include "kivo/samplestest/programrun.h"

#include "kivo/testsupport/childprocess.h"
#include "kivo/testsupport/temporarydirectory.h"

namespace Kivo
{
namespace Test
{

std::vector<std::string> environmentEntries(const std::map<std::string, std::string>& env)
{
    std::vector<std::string> entries;
    for (const auto& pair : env)
        entries.push_back(pair.first + "=" + pair.second);
    return entries;
}

ProgramResult runProgram(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
                         std::chrono::milliseconds timeout)
{
    TemporaryDirectory dir("kivo-program");
    ChildProcess::Options options;
    options.outputFile = dir.file("out");
    options.errorFile = dir.file("err");
    options.environment = environmentEntries(env);
    ProgramResult result;
    {
        ChildProcess child(argv, options);
        if (child.waitForEnd(timeout))
            result.exitCode = child.exitCode();
    }
    // Read after the inner block, so the child object is already destroyed. After a time-out
    // exitCode keeps its initial value, and both files are read all the same.
    result.out = dir.readFile("out");
    result.err = dir.readFile("err");
    return result;
}

} // namespace Test
} // namespace Kivo
