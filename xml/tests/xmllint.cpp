#include "xmllint.h"

#include "kivo/testsupport/externaltool.h"
#include "kivo/testsupport/temporarydirectory.h"

#include <cstdlib>

namespace Kivo
{
namespace XML
{
namespace Testing
{

bool xmllintAvailable()
{
    static const bool available = Kivo::Test::haveCommand("xmllint");
    return available;
}

LintResult xmllint(const std::string& options, const std::string& document)
{
    Kivo::Test::TemporaryDirectory dir("kivo-xmllint");
    std::string path = dir.writeFile("doc.xml", document);
    // The checker's status follows its output on a line of its own, so that
    // its complaints come back together with it.
    static const std::string MARKER = "\nxmllint-status:";
    std::string output = Kivo::Test::runCommand("xmllint " + options + " " + Kivo::Test::shellQuote(path) +
                                                " 2>&1; printf '\\nxmllint-status:%d\\n' $?");
    std::string::size_type marker = output.rfind(MARKER);
    if (marker == std::string::npos)
        return LintResult{-1, output};
    LintResult result{std::atoi(output.c_str() + marker + MARKER.size()), output.substr(0, marker)};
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
