#include "xmllint.h"

#include "kivo/testsupport/temporarydirectory.h"

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>

namespace Kivo
{
namespace XML
{
namespace Testing
{

bool xmllintAvailable()
{
    static const bool available = std::system("command -v xmllint >/dev/null 2>&1") == 0;
    return available;
}

LintResult xmllint(const std::string& options, const std::string& document)
{
    Kivo::Test::TemporaryDirectory dir("kivo-xmllint");
    std::string path = dir.writeFile("doc.xml", document);
    // The path is ours and holds no shell metacharacters.
    std::string command = "xmllint " + options + " '" + path + "' 2>&1";
    LintResult result{-1, std::string()};
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return result;
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0)
        result.output.append(buffer, n);
    int status = ::pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

std::string wellFormednessErrors(const std::string& document)
{
    // Namespace errors do not change the exit status, so any output counts.
    LintResult result = xmllint("--noout", document);
    if (result.status == 0 && result.output.empty())
        return std::string();
    return result.output.empty() ? "xmllint failed" : result.output;
}

} // namespace Testing
} // namespace XML
} // namespace Kivo
