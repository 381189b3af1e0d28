/*
 * Splits a string at any of the separator characters, all in the constructor; the tokens are then
 * read by index.
 */
#include "kivo/stringtokenizer.h"

#include "kivo/ascii.h"
#include "kivo/exception.h"

namespace Kivo
{

StringTokenizer::StringTokenizer(const std::string& str, const std::string& separators, int options)
{
    const bool trim = (options & TRIM) != 0;
    const bool ignoreEmpty = (options & IGNORE_EMPTY) != 0;

    std::string::const_iterator it = str.begin();
    const std::string::const_iterator end = str.end();
    // Without options "a,,b" gives a, an empty token and b, while "a," gives just a: a separator
    // at the very end starts no further token.
    while (it != end)
    {
        if (trim)
        {
            // Runs before the search for a separator, so separators that are white space are
            // skipped here too.
            while (it != end && Ascii::isSpace(*it))
                ++it;
        }
        std::string::const_iterator tokenBegin = it;
        while (it != end && separators.find(*it) == std::string::npos)
            ++it;
        std::string::const_iterator tokenEnd = it;
        if (trim)
        {
            while (tokenEnd != tokenBegin && Ascii::isSpace(*(tokenEnd - 1)))
                --tokenEnd;
        }
        if (!ignoreEmpty || tokenBegin != tokenEnd)
            _tokens.emplace_back(tokenBegin, tokenEnd);
        if (it != end)
            ++it;
    }
}

StringTokenizer::~StringTokenizer() = default;

const std::string& StringTokenizer::operator[](unsigned index) const
{
    if (index >= _tokens.size())
        throw RangeException();
    return _tokens[index];
}

} // namespace Kivo
