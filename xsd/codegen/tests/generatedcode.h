#ifndef KIVO_XSD_CODEGEN_TESTS_GENERATEDCODE_H
#define KIVO_XSD_CODEGEN_TESTS_GENERATEDCODE_H

#include "kivo/testsupport/externaltool.h"

#include <algorithm>
#include <cstdio>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace Kivo
{
namespace Test
{

struct CommandResult
{
    int status;
    std::string output;
};

// Runs a command line written by the test, with standard error folded into
// the output, and returns its exit status and output.
inline CommandResult runWithStatus(const std::string& command)
{
    CommandResult result{-1, std::string()};
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (!pipe)
        return result;
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0)
        result.output.append(buffer, n);
    const int status = ::pclose(pipe);
    result.status = (status != -1 && WIFEXITED(status)) ? WEXITSTATUS(status) : -1;
    return result;
}

inline std::string readFile(const std::string& path)
{
    std::ifstream in(path.c_str(), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The names of the files in a directory that end in suffix, sorted.
inline std::vector<std::string> filesEndingIn(const std::string& directory, const std::string& suffix)
{
    std::vector<std::string> names;
    if (DIR* pDir = ::opendir(directory.c_str()))
    {
        while (const dirent* pEntry = ::readdir(pDir))
        {
            const std::string name(pEntry->d_name);
            if (name.size() > suffix.size() &&
                name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
                names.push_back(name);
        }
        ::closedir(pDir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Compiles every implementation file of a directory for syntax only, with
// the project's headers and the given include directories; returns the
// compiler's messages, empty when all compiled.
inline std::string compileForSyntax(const std::string& srcDir, const std::vector<std::string>& includeDirs)
{
    std::string flags = "-std=c++17 -fsyntax-only -Wall -Werror";
    std::istringstream projectDirs(SCHEMACOMPILER_INCLUDES);
    std::string dir;
    while (std::getline(projectDirs, dir, ':'))
        flags += " -I" + shellQuote(dir);
    for (const std::string& inc : includeDirs)
        flags += " -I" + shellQuote(inc);
    std::string messages;
    for (const std::string& name : filesEndingIn(srcDir, ".cpp"))
    {
        const CommandResult r = runWithStatus(std::string(SCHEMACOMPILER_CXX) + " " + flags + " " +
                                              shellQuote(srcDir + "/" + name));
        if (r.status != 0)
            messages += name + ":\n" + r.output;
    }
    return messages;
}

// Runs the schema compiler with a configuration file and one input; the
// configuration names its directories through ${SCHEMAC_OUT}, set to outDir.
inline CommandResult runSchemaCompiler(const std::string& outDir, const std::string& config,
                                       const std::string& input)
{
    return runWithStatus("SCHEMAC_OUT=" + shellQuote(outDir) + " " + SCHEMACOMPILER_PROGRAM + " -c " +
                         shellQuote(config) + " " + shellQuote(input));
}

// Compiles all implementation files of a directory as one translation unit,
// which parses the common headers once; for large generated sets.
inline std::string compileAllForSyntax(const std::string& srcDir, const std::vector<std::string>& includeDirs)
{
    const std::vector<std::string> names = filesEndingIn(srcDir, ".cpp");
    if (names.empty())
        return std::string();
    const std::string unit = srcDir + "/all-generated.cc";
    {
        std::ofstream out(unit.c_str());
        for (const std::string& name : names)
            out << "#include \"" << srcDir << "/" << name << "\"\n";
    }
    std::string flags = "-std=c++17 -fsyntax-only -Wall -Werror";
    std::istringstream projectDirs(SCHEMACOMPILER_INCLUDES);
    std::string dir;
    while (std::getline(projectDirs, dir, ':'))
        flags += " -I" + shellQuote(dir);
    for (const std::string& inc : includeDirs)
        flags += " -I" + shellQuote(inc);
    const CommandResult r =
        runWithStatus(std::string(SCHEMACOMPILER_CXX) + " " + flags + " " + shellQuote(unit));
    return r.status == 0 ? std::string() : r.output;
}

} // namespace Test
} // namespace Kivo

#endif
