#ifndef KIVO_CODEGENERATION_IDENTIFIERS_H
#define KIVO_CODEGENERATION_IDENTIFIERS_H

#include <functional>
#include <set>
#include <string>

namespace Kivo
{
namespace CodeGeneration
{

// How the generators make C++ names of the names in their inputs: which
// words C++ keeps for itself, and how two input names that come to one C++
// name are told apart.

// A keyword of the C++ the header reader reads, or one of a later standard
// (char8_t, co_await, concept, requires, ...): a name a compiler of either
// refuses.
bool isReservedWord(const std::string& word);

// first when isTaken says it is free; otherwise the first free one of stem
// + separator + "2", "3", ...
std::string numberedName(const std::string& first, const std::string& stem, const std::string& separator,
                         const std::function<bool(const std::string&)>& isTaken);

// The name, or when taken holds it the first of name_2, name_3, ... that it
// does not; the result is in taken from then on.
std::string distinctName(const std::string& name, std::set<std::string>& taken);

} // namespace CodeGeneration
} // namespace Kivo

#endif
