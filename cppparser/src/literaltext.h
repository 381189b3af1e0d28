#ifndef KIVO_CPPPARSER_LITERALTEXT_H
#define KIVO_CPPPARSER_LITERALTEXT_H

#include <cctype>
#include <istream>
#include <string>

namespace Kivo
{
namespace CppParser
{

// Reads the rest of a quoted literal whose opening quote is in text: up to
// the closing quote, which is appended, with backslash escapes (an escaped
// quote or line end included) kept inside. Returns false when a line end or
// the end of the input comes first.
bool readQuoted(std::istream& istr, char quote, std::string& text);

// The characters of a quoted literal's text between the opening quote and
// the first unescaped closing quote, each backslash dropped and the character
// after it kept as it is.
std::string unquote(const std::string& text);

// Whether a character read from a stream (an int, eof included) is a decimal
// digit.
inline bool isDigit(int c)
{
    return c != std::char_traits<char>::eof() && std::isdigit(c);
}

} // namespace CppParser
} // namespace Kivo

#endif
