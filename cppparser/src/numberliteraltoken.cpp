/*
 * Recognises integer and floating-point literals. start() accepts a digit, or a point with a digit
 * after it; finish() reads the remaining characters and decides between the two kinds as it goes.
 * The text is kept as written, suffix included, and converted only when asInteger() or asFloat()
 * is called.
 */
#include "kivo/cppparser/cpptoken.h"

#include "literaltext.h"

#include <cctype>
#include <cstdlib>

namespace Kivo
{
namespace CppParser
{

namespace
{

using Traits = std::char_traits<char>;

bool isHexDigit(int c)
{
    return c != Traits::eof() && std::isxdigit(c);
}

bool isIntegerSuffix(int c)
{
    return c == 'L' || c == 'l' || c == 'U' || c == 'u';
}

bool isFloatSuffix(int c)
{
    return c == 'L' || c == 'l' || c == 'F' || c == 'f';
}

} // namespace

NumberLiteralToken::NumberLiteralToken() : _isFloat(false) {}

NumberLiteralToken::~NumberLiteralToken() = default;

bool NumberLiteralToken::start(char c, std::istream& istr)
{
    _value = c;
    if (isDigit(static_cast<unsigned char>(c)))
        return true;
    return c == '.' && isDigit(istr.peek());
}

void NumberLiteralToken::finish(std::istream& istr)
{
    _isFloat = false;
    if (_value[0] == '.')
    {
        _isFloat = true;
        // start() has already seen that a digit follows the point.
        take(istr);
    }
    else
    {
        if (istr.peek() == 'x')
        {
            take(istr);
            while (isHexDigit(istr.peek()))
                take(istr);
            while (isIntegerSuffix(istr.peek()))
                take(istr);
            // Hexadecimal literals end here, before the handling of fraction and exponent, since
            // 'e' is a digit in them.
            return;
        }
        while (isDigit(istr.peek()))
            take(istr);
        if (istr.peek() == '.')
        {
            // One character of lookahead cannot tell "1.5" from "1...", so the point is read and
            // the next character examined. It joins the text only in the first case.
            istr.get();
            if (istr.peek() == '.')
            {
                // "1..." is the number 1 followed by an ellipsis.
                istr.unget();
            }
            else
            {
                _isFloat = true;
                _value += '.';
            }
        }
    }
    while (isDigit(istr.peek()))
        take(istr);
    const int e = istr.peek();
    // An exponent alone makes the number floating-point: "1e5" needs no point.
    if (e == 'e' || e == 'E')
    {
        _isFloat = true;
        take(istr);
        if (istr.peek() == '+' || istr.peek() == '-')
            take(istr);
        const int next = istr.peek();
        // "1e+" without a digit is an error, not the number 1 followed by other tokens.
        if (!isDigit(next))
            syntaxError("digit",
                        next == Traits::eof() ? std::string() : std::string(1, static_cast<char>(next)));
        while (isDigit(istr.peek()))
            take(istr);
    }
    if (_isFloat)
    {
        if (isFloatSuffix(istr.peek()))
            take(istr);
    }
    else
    {
        // Integer suffixes may be several letters, as in "10UL"; a floating-point literal takes
        // one at most.
        while (isIntegerSuffix(istr.peek()))
            take(istr);
    }
}

Token::Class NumberLiteralToken::tokenClass() const
{
    return _isFloat ? FLOAT_LITERAL : INTEGER_LITERAL;
}

int NumberLiteralToken::asInteger() const
{
    // Base 0 lets the prefix choose: "0x1F" gives 31 and "010" gives 8. Conversion stops at a
    // suffix, so "10UL" gives 10.
    return static_cast<int>(std::strtol(_value.c_str(), nullptr, 0));
}

double NumberLiteralToken::asFloat() const
{
    return std::strtod(_value.c_str(), nullptr);
}

} // namespace CppParser
} // namespace Kivo
