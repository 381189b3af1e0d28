#ifndef KIVO_CPPPARSER_UTILITY_H
#define KIVO_CPPPARSER_UTILITY_H

#include <string>

namespace Kivo
{
namespace CppParser
{

// Helpers of the code model around its text and its files.
class Utility
{
public:
    // The text with every occurrence of what, found left to right without
    // overlap, replaced by with: "A::B::C" with "::" by "/" gives "A/B/C".
    // An empty search text leaves the text unchanged.
    static std::string replace(const std::string& text, const std::string& what, const std::string& with);
};

} // namespace CppParser
} // namespace Kivo

#endif
