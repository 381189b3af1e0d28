#ifndef KIVO_XML_TESTS_XMLLINT_H
#define KIVO_XML_TESTS_XMLLINT_H

#include <string>

namespace Kivo
{
namespace XML
{
namespace Testing
{

// Runs the system's XML checker over documents the tests produce.
struct LintResult
{
    int status;
    std::string output; // standard output and standard error together
};

bool xmllintAvailable();
LintResult xmllint(const std::string& options, const std::string& document);
// Empty when the document is well-formed (namespaces included), otherwise
// the checker's complaint.
std::string wellFormednessErrors(const std::string& document);

} // namespace Testing
} // namespace XML
} // namespace Kivo

// Skips a test that needs the checker when it is not installed.
#define KIVO_REQUIRE_XMLLINT()                                                                               \
    do                                                                                                       \
    {                                                                                                        \
        if (!::Kivo::XML::Testing::xmllintAvailable())                                                       \
            GTEST_SKIP() << "xmllint (libxml2-utils) is not installed";                                      \
    } while (false)

#endif
