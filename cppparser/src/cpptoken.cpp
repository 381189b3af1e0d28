/*
 * Gives the C++ token classes a shared way to lengthen their text by one stream character and to
 * report malformed input by exception.
 */
#include "kivo/cppparser/cpptoken.h"

#include "kivo/exception.h"

namespace Kivo
{
namespace CppParser
{

CppToken::CppToken() = default;

CppToken::~CppToken() = default;

void CppToken::syntaxError(const std::string& expected, const std::string& actual) const
{
    throw SyntaxException("expected: " + expected + ", got: " + actual);
}

void CppToken::take(std::istream& istr)
{
    int c = istr.get();
    // At the end of input the text stays unchanged.
    if (c != std::char_traits<char>::eof())
        _value += static_cast<char>(c);
}

} // namespace CppParser
} // namespace Kivo
