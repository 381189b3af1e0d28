// The C++ names the generators give: reserved words and numbered names.

#include "kivo/codegeneration/identifiers.h"

#include "kivo/cppparser/cpptoken.h"

namespace Kivo
{
namespace CodeGeneration
{

bool isReservedWord(const std::string& word)
{
    // The keywords C++20 added to those the header reader knows.
    static const std::set<std::string> later{"char8_t", "co_await",  "co_return", "co_yield",
                                             "concept", "consteval", "constinit", "requires"};
    return CppParser::IdentifierToken::isKeyword(word) || later.count(word) != 0;
}

std::string numberedName(const std::string& first, const std::string& stem, const std::string& separator,
                         const std::function<bool(const std::string&)>& isTaken)
{
    std::string result = first;
    for (int n = 2; isTaken(result); ++n)
        result = stem + separator + std::to_string(n);
    return result;
}

std::string distinctName(const std::string& name, std::set<std::string>& taken)
{
    const std::string result = numberedName(
        name, name, "_", [&taken](const std::string& candidate) { return taken.count(candidate) != 0; });
    taken.insert(result);
    return result;
}

} // namespace CodeGeneration
} // namespace Kivo
