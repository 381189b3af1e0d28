#ifndef KIVO_STRINGTOKENIZER_H
#define KIVO_STRINGTOKENIZER_H

#include <string>
#include <vector>

namespace Kivo
{

// Splits a string once, on construction, at separator characters; the tokens
// are then read by index or iterated. Every character that occurs in the
// separators ends a token. A separator at the very end of the string gives no
// empty token after it; one at the start, and two in a row, do (unless
// IGNORE_EMPTY).
class StringTokenizer
{
public:
    enum Option
    {
        IGNORE_EMPTY = 1, // empty tokens are not stored
        TRIM = 2          // white space is removed at both ends of each token
    };

    using TokenVec = std::vector<std::string>;
    using Iterator = TokenVec::const_iterator;

    // options: a combination of the Option bits.
    StringTokenizer(const std::string& str, const std::string& separators, int options = 0);
    ~StringTokenizer();

    StringTokenizer(const StringTokenizer&) = delete;
    StringTokenizer& operator=(const StringTokenizer&) = delete;

    Iterator begin() const { return _tokens.begin(); }
    Iterator end() const { return _tokens.end(); }

    // Throws RangeException when index is not below count().
    const std::string& operator[](unsigned index) const;

    unsigned count() const { return static_cast<unsigned>(_tokens.size()); }

private:
    TokenVec _tokens;
};

} // namespace Kivo

#endif
