#include "kivo/numberparser.h"

#include "kivo/ascii.h"
#include "kivo/exception.h"

#include <charconv>
#include <limits>
#include <type_traits>

namespace Kivo {

namespace {

const char* const INTEGER_MESSAGE = "Not a valid integer";
const char* const UNSIGNED_MESSAGE = "Not a valid unsigned integer";
const char* const HEX_MESSAGE = "Not a valid hexadecimal integer";
const char* const FLOAT_MESSAGE = "Not a valid floating-point number";

int digitValue(char ch, int base)
{
    int digit = 16;
    if (ch >= '0' && ch <= '9')
        digit = ch - '0';
    else if (Ascii::isHexDigit(ch))
        digit = Ascii::toLower(ch) - 'a' + 10;
    return digit < base ? digit : -1;
}

// Reads the C string at p as one integer of type T in base 10 or 16.
template <typename T>
bool tryParseInteger(const char* p, int base, T& value)
{
    while (Ascii::isSpace(*p))
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = *p++ == '-';
    if (base == 16 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && digitValue(p[2], base) >= 0)
        p += 2;

    // Accumulate the magnitude; a number that does not fit the type is
    // rejected as a whole, not wrapped into range.
    using U = std::make_unsigned_t<T>;
    U limit = std::numeric_limits<T>::max();
    if (std::is_signed_v<T> && negative)
        limit = U(limit + 1);
    const char* const digits = p;
    U magnitude = 0;
    for (int digit; (digit = digitValue(*p, base)) >= 0; ++p)
    {
        if (magnitude > (limit - U(digit)) / U(base))
            return false;
        magnitude = U(magnitude * U(base) + U(digit));
    }
    if (p == digits)
        return false;

    // A '-' negates modulo 2^width, for the unsigned kinds too.
    value = static_cast<T>(negative ? U(0 - magnitude) : magnitude);
    return *p == '\0';
}

bool isDigit(const std::string& s, std::size_t pos)
{
    return pos < s.size() && Ascii::isDigit(s[pos]);
}

std::size_t skipDigits(const std::string& s, std::size_t pos)
{
    while (isDigit(s, pos))
        ++pos;
    return pos;
}

template <typename T>
T parseOrThrow(bool (*tryParseFn)(const std::string&, T&), const std::string& s, const char* message)
{
    T value = 0;
    if (!tryParseFn(s, value))
        throw SyntaxException(message, s);
    return value;
}

} // namespace

bool NumberParser::tryParse(const std::string& s, int& value)
{
    return tryParseInteger(s.c_str(), 10, value);
}

bool NumberParser::tryParseUnsigned(const std::string& s, unsigned& value)
{
    return tryParseInteger(s.c_str(), 10, value);
}

bool NumberParser::tryParseHex(const std::string& s, unsigned& value)
{
    return tryParseInteger(s.c_str(), 16, value);
}

bool NumberParser::tryParse64(const std::string& s, Int64& value)
{
    return tryParseInteger(s.c_str(), 10, value);
}

bool NumberParser::tryParseUnsigned64(const std::string& s, UInt64& value)
{
    return tryParseInteger(s.c_str(), 10, value);
}

bool NumberParser::tryParseHex64(const std::string& s, UInt64& value)
{
    return tryParseInteger(s.c_str(), 16, value);
}

bool NumberParser::tryParseFloat(const std::string& s, double& value)
{
    // Check the whole text against the grammar of standard stream extraction
    // first; the conversion itself then sees a well-formed number only.
    std::size_t pos = 0;
    while (pos < s.size() && Ascii::isSpace(s[pos]))
        ++pos;
    std::size_t start = pos;
    if (pos < s.size() && (s[pos] == '+' || s[pos] == '-'))
        ++pos;
    const bool negative = start < pos && s[start] == '-';
    if (start < pos && !negative)
        start = pos; // the conversion takes no '+'

    const std::size_t intBegin = pos;
    pos = skipDigits(s, pos);
    const std::size_t intEnd = pos;
    std::size_t fracBegin = pos;
    if (pos < s.size() && s[pos] == '.')
        fracBegin = ++pos;
    pos = skipDigits(s, pos);
    const std::size_t fracEnd = pos;
    if (intBegin == intEnd && fracBegin == fracEnd)
        return false;

    long exponent = 0;
    if (pos < s.size() && (s[pos] == 'e' || s[pos] == 'E'))
    {
        ++pos;
        const bool negativeExponent = pos < s.size() && s[pos] == '-';
        if (pos < s.size() && (s[pos] == '+' || s[pos] == '-'))
            ++pos;
        if (!isDigit(s, pos))
            return false;
        // Saturates far beyond any double's exponent.
        for (; isDigit(s, pos); ++pos)
        {
            if (exponent < 100000)
                exponent = exponent * 10 + (s[pos] - '0');
        }
        if (negativeExponent)
            exponent = -exponent;
    }
    if (pos != s.size())
        return false;

    double result = 0;
    const auto conversion = std::from_chars(s.data() + start, s.data() + pos, result);
    if (conversion.ec == std::errc::result_out_of_range)
    {
        // Out of range is either beyond the largest double or below the
        // smallest: the decimal magnitude tells which. Overflow is rejected;
        // underflow reads as zero, as with stream extraction.
        std::size_t firstSignificant = intBegin;
        while (firstSignificant < intEnd && s[firstSignificant] == '0')
            ++firstSignificant;
        long magnitude = static_cast<long>(intEnd - firstSignificant);
        if (magnitude == 0)
        {
            std::size_t i = fracBegin;
            while (i < fracEnd && s[i] == '0')
                ++i;
            magnitude = -static_cast<long>(i - fracBegin);
        }
        if (magnitude + exponent > 0)
            return false;
        result = negative ? -0.0 : 0.0;
    }
    else if (conversion.ec != std::errc() || conversion.ptr != s.data() + pos)
    {
        return false;
    }
    value = result;
    return true;
}

int NumberParser::parse(const std::string& s)
{
    return parseOrThrow(&tryParse, s, INTEGER_MESSAGE);
}

unsigned NumberParser::parseUnsigned(const std::string& s)
{
    return parseOrThrow(&tryParseUnsigned, s, UNSIGNED_MESSAGE);
}

unsigned NumberParser::parseHex(const std::string& s)
{
    return parseOrThrow(&tryParseHex, s, HEX_MESSAGE);
}

Int64 NumberParser::parse64(const std::string& s)
{
    return parseOrThrow(&tryParse64, s, INTEGER_MESSAGE);
}

UInt64 NumberParser::parseUnsigned64(const std::string& s)
{
    return parseOrThrow(&tryParseUnsigned64, s, UNSIGNED_MESSAGE);
}

UInt64 NumberParser::parseHex64(const std::string& s)
{
    return parseOrThrow(&tryParseHex64, s, HEX_MESSAGE);
}

double NumberParser::parseFloat(const std::string& s)
{
    return parseOrThrow(&tryParseFloat, s, FLOAT_MESSAGE);
}

} // namespace Kivo
