#include "kivo/numberparser.h"

#include "kivo/ascii.h"
#include "kivo/byteorder.h"
#include "kivo/exception.h"

#include <cfloat>
#include <charconv>
#include <cstring>
#include <limits>
#include <type_traits>

namespace Kivo
{

namespace
{

const char* const INTEGER_MESSAGE = "Not a valid integer";
const char* const UNSIGNED_MESSAGE = "Not a valid unsigned integer";
const char* const HEX_MESSAGE = "Not a valid hexadecimal integer";
const char* const FLOAT_MESSAGE = "Not a valid floating-point number";

// The value of a digit in BASE (10 or 16); a value not below BASE when ch
// is no digit.
template <unsigned BASE> unsigned digitValue(char ch)
{
    const unsigned decimal = static_cast<unsigned>(static_cast<unsigned char>(ch)) - '0';
    if (BASE == 10 || decimal < 10)
        return decimal;
    // Setting bit 5 maps 'A'-'F' onto 'a'-'f' and nothing else onto them.
    const unsigned letter = (static_cast<unsigned>(static_cast<unsigned char>(ch)) | 0x20) - 'a';
    return letter < 6 ? letter + 10 : BASE;
}

// Eight characters at once, the first in the lowest byte.
UInt64 loadEight(const char* p)
{
    UInt64 bytes;
    std::memcpy(&bytes, p, sizeof(bytes));
    return ByteOrder::isBigEndianHost() ? ByteOrder::flipBytes(bytes) : bytes;
}

// Each byte that is a digit '0'-'9' becomes 0x33 (its high nibble is 3, and
// adding 6 carries into it for no low nibble), every other byte something
// else. A carry out of a byte that is no digit can only change the bytes
// after it.
UInt64 digitBytes(UInt64 bytes)
{
    const UInt64 highNibbles = 0xF0F0F0F0F0F0F0F0;
    return (bytes & highNibbles) | (((bytes + 0x0606060606060606) & highNibbles) >> 4);
}

const UInt64 ALL_DIGITS = 0x3333333333333333;

bool areEightDigits(UInt64 bytes)
{
    return digitBytes(bytes) == ALL_DIGITS;
}

// How many of the eight characters, from the first on, are digits.
int leadingDigits(UInt64 bytes)
{
    const UInt64 others = digitBytes(bytes) ^ ALL_DIGITS;
    return others == 0 ? 8 : __builtin_ctzll(others) / 8;
}

// The number written by eight digits: pairs, then quadruples, then the
// whole, each step combining neighbours in one multiplication.
UInt32 eightDigitsValue(UInt64 bytes)
{
    bytes -= 0x3030303030303030;
    bytes = bytes * 10 + (bytes >> 8);
    const UInt64 pairMask = 0x000000FF000000FF;
    const UInt64 highWeights = 100 + (UInt64(1000000) << 32);
    const UInt64 lowWeights = 1 + (UInt64(10000) << 32);
    return static_cast<UInt32>(
        (((bytes & pairMask) * highWeights) + (((bytes >> 16) & pairMask) * lowWeights)) >> 32);
}

// The number written by the first count (1 to 8) of eight digits: zeros
// put in front make them eight.
UInt32 leadingDigitsValue(UInt64 bytes, int count)
{
    if (count < 8)
        bytes = (bytes << (8 * (8 - count))) | (0x3030303030303030 >> (8 * count));
    return eightDigitsValue(bytes);
}

// 10^n for the n digits of a block.
constexpr UInt32 BLOCK_SCALES[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};

// Reads s as a C string: one integer of type T in BASE. Inlined into each
// public function, so a parse is one call deep.
template <typename T, unsigned BASE>
[[gnu::always_inline]] inline bool tryParseInteger(const std::string& s, T& value)
{
    const char* p = s.c_str();
    const char* const textEnd = p + s.size();
    while (static_cast<unsigned char>(*p) <= ' ' && Ascii::isSpace(*p))
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = *p++ == '-';
    if (BASE == 16 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && digitValue<BASE>(p[2]) < BASE)
        p += 2;

    // Accumulate the magnitude; a number that does not fit the type is
    // rejected as a whole, not wrapped into range. Decimal digits go eight
    // at a time while eight characters can be read (the terminating NUL is
    // one of them): eight digits fit any type, sixteen a 64-bit one, and
    // only the digits after those need checking.
    using U = std::make_unsigned_t<T>;
    const char* const digits = p;
    U magnitude = 0;
    if constexpr (BASE == 10)
    {
        constexpr int UNCHECKED_BLOCKS = sizeof(U) >= 8 ? 2 : 1;
        for (int block = 0; block < UNCHECKED_BLOCKS && textEnd - p >= 7; ++block)
        {
            const UInt64 bytes = loadEight(p);
            const int count = leadingDigits(bytes);
            if (count == 0)
                break;
            magnitude = U(magnitude * BLOCK_SCALES[count] + leadingDigitsValue(bytes, count));
            p += count;
            if (count < 8)
                break;
        }
    }
    for (unsigned digit; (digit = digitValue<BASE>(*p)) < BASE; ++p)
    {
        if (__builtin_mul_overflow(magnitude, U(BASE), &magnitude) ||
            __builtin_add_overflow(magnitude, U(digit), &magnitude))
            return false;
    }
    if (p == digits)
        return false;
    if constexpr (std::is_signed_v<T>)
    {
        if (magnitude > U(std::numeric_limits<T>::max()) + (negative ? 1u : 0u))
            return false;
    }

    // A '-' negates modulo 2^width, for the unsigned kinds too.
    value = static_cast<T>(negative ? U(0 - magnitude) : magnitude);
    return *p == '\0';
}

// Out of line, so that the parsing functions need no frame for it.
[[noreturn, gnu::noinline, gnu::cold]] void throwSyntaxError(const char* message, const std::string& s)
{
    throw SyntaxException(message, s);
}

template <typename T, unsigned BASE> T parseInteger(const std::string& s, const char* message)
{
    T value = 0;
    if (!tryParseInteger<T, BASE>(s, value))
        throwSyntaxError(message, s);
    return value;
}

bool isDigit(const char* p, const char* end)
{
    return p != end && static_cast<unsigned>(*p - '0') < 10;
}

// Reads decimal digits from p on into mantissa (modulo 2^64: the caller
// counts the digits) and returns where they end.
[[gnu::always_inline]] inline const char* readDigits(const char* p, const char* end, UInt64& mantissa)
{
    for (; isDigit(p, end); ++p)
        mantissa = mantissa * 10 + static_cast<unsigned>(*p - '0');
    return p;
}

// The same for a run that may be long, as decimals often are: eight digits
// at a time first.
[[gnu::always_inline]] inline const char* readManyDigits(const char* p, const char* end, UInt64& mantissa)
{
    while (end - p >= 8 && areEightDigits(loadEight(p)))
    {
        mantissa = mantissa * 100000000 + eightDigitsValue(loadEight(p));
        p += 8;
    }
    return readDigits(p, end, mantissa);
}

// The powers of ten that a double holds exactly.
constexpr double EXACT_POWERS_OF_TEN[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                          1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                          1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr int MAX_EXACT_POWER = 22;
// Every integer up to 2^53 is a double.
constexpr UInt64 MAX_EXACT_MANTISSA = UInt64(1) << 53;
// Decimal digits that always fit a UInt64.
constexpr int MAX_MANTISSA_DIGITS = 19;

#if LDBL_MANT_DIG == 64
// The powers of ten that the 64-bit significand of x87 extended precision
// holds exactly (5^27 < 2^63).
constexpr long double EXTENDED_POWERS_OF_TEN[] = {
    1e0L,  1e1L,  1e2L,  1e3L,  1e4L,  1e5L,  1e6L,  1e7L,  1e8L,  1e9L,  1e10L, 1e11L, 1e12L, 1e13L,
    1e14L, 1e15L, 1e16L, 1e17L, 1e18L, 1e19L, 1e20L, 1e21L, 1e22L, 1e23L, 1e24L, 1e25L, 1e26L, 1e27L};
constexpr int MAX_EXTENDED_EXACT_POWER = 27;
// The significand bits that rounding to double drops, and their pattern at
// a midpoint between two doubles.
constexpr unsigned EXTENDED_DROPPED_MASK = 0x7FF;
constexpr unsigned EXTENDED_MIDPOINT = 0x400;

// An exact mantissa below 2^63 and an exact power of ten give, in one
// correctly rounded extended step, a value within half an extended unit of
// the true one; rounding that to double gives the correctly rounded double
// unless it lies within one extended unit of a midpoint between doubles.
// Those rare texts (3 in 2048) are left to the full conversion: false.
// Every result lies far inside the range of normal doubles.
bool readExtended(UInt64 mantissa, long decimalExponent, bool negative, double& value)
{
    long double result = static_cast<long double>(static_cast<Int64>(mantissa));
    if (decimalExponent < 0)
        result /= EXTENDED_POWERS_OF_TEN[-decimalExponent];
    else
        result *= EXTENDED_POWERS_OF_TEN[decimalExponent];
    // The significand is the first eight bytes of the 80-bit format.
    UInt64 significand;
    std::memcpy(&significand, &result, sizeof(significand));
    const unsigned dropped = static_cast<unsigned>(significand) & EXTENDED_DROPPED_MASK;
    if (dropped - (EXTENDED_MIDPOINT - 1) <= 2)
        return false;
    const double rounded = static_cast<double>(result);
    value = negative ? -rounded : rounded;
    return true;
}
#endif

// The full conversion of a text that the grammar accepted: [start, end) is
// the number without a '+', with the digits and exponent found in it.
[[gnu::noinline]] bool convert(const char* start, const char* end, const char* intBegin, const char* intEnd,
                               const char* fracBegin, const char* fracEnd, long exponent, double& value)
{
    double result = 0;
    const auto conversion = std::from_chars(start, end, result);
    if (conversion.ec == std::errc::result_out_of_range)
    {
        // Out of range is either beyond the largest double or below the
        // smallest: the decimal magnitude tells which. Overflow is rejected;
        // underflow reads as zero, as with stream extraction.
        const char* firstSignificant = intBegin;
        while (firstSignificant < intEnd && *firstSignificant == '0')
            ++firstSignificant;
        long magnitude = static_cast<long>(intEnd - firstSignificant);
        if (magnitude == 0)
        {
            const char* i = fracBegin;
            while (i < fracEnd && *i == '0')
                ++i;
            magnitude = -static_cast<long>(i - fracBegin);
        }
        if (magnitude + exponent > 0)
            return false;
        result = *start == '-' ? -0.0 : 0.0;
    }
    else if (conversion.ec != std::errc() || conversion.ptr != end)
    {
        return false;
    }
    value = result;
    return true;
}

// Reads s as one floating-point number; inlined as the integer kinds are.
[[gnu::always_inline]] inline bool readFloat(const std::string& s, double& value)
{
    // One pass checks the whole text against the grammar of standard
    // stream extraction and gathers the first significant digits.
    const char* p = s.data();
    const char* const end = p + s.size();
    while (p != end && static_cast<unsigned char>(*p) <= ' ' && Ascii::isSpace(*p))
        ++p;
    const char* start = p; // where the conversion starts: it takes no '+'
    bool negative = false;
    if (p != end && (*p == '+' || *p == '-'))
    {
        negative = *p++ == '-';
        if (!negative)
            start = p;
    }

    UInt64 mantissa = 0;
    const char* const intBegin = p;
    p = readDigits(p, end, mantissa);
    const char* const intEnd = p;
    const char* fracBegin = p;
    if (p != end && *p == '.')
        fracBegin = ++p;
    p = readManyDigits(p, end, mantissa);
    const char* const fracEnd = p;
    const std::ptrdiff_t mantissaDigits = (intEnd - intBegin) + (fracEnd - fracBegin);
    if (intBegin == intEnd && fracBegin == fracEnd)
        return false;

    long exponent = 0;
    if (p != end && (*p == 'e' || *p == 'E'))
    {
        ++p;
        const bool negativeExponent = p != end && *p == '-';
        if (p != end && (*p == '+' || *p == '-'))
            ++p;
        if (!isDigit(p, end))
            return false;
        // Saturates far beyond any double's exponent.
        for (; isDigit(p, end); ++p)
        {
            if (exponent < 100000)
                exponent = exponent * 10 + (*p - '0');
        }
        if (negativeExponent)
            exponent = -exponent;
    }
    if (p != end)
        return false;

    // A mantissa and a power of ten that are both exact doubles give the
    // correctly rounded value in one multiplication or division, the same
    // value the full conversion finds.
    const long decimalExponent = exponent - static_cast<long>(fracEnd - fracBegin);
    if (mantissaDigits <= MAX_MANTISSA_DIGITS && mantissa <= MAX_EXACT_MANTISSA &&
        decimalExponent >= -MAX_EXACT_POWER && decimalExponent <= MAX_EXACT_POWER)
    {
        double result = static_cast<double>(mantissa);
        if (decimalExponent < 0)
            result /= EXACT_POWERS_OF_TEN[-decimalExponent];
        else
            result *= EXACT_POWERS_OF_TEN[decimalExponent];
        value = negative ? -result : result;
        return true;
    }

#if LDBL_MANT_DIG == 64
    // Longer mantissas, as round trips write them (17 digits), and powers
    // of ten up to 10^27 take one step in extended precision.
    if (mantissaDigits <= MAX_MANTISSA_DIGITS && mantissa < (UInt64(1) << 63) &&
        decimalExponent >= -MAX_EXTENDED_EXACT_POWER && decimalExponent <= MAX_EXTENDED_EXACT_POWER &&
        readExtended(mantissa, decimalExponent, negative, value))
        return true;
#endif

    return convert(start, end, intBegin, intEnd, fracBegin, fracEnd, exponent, value);
}

} // namespace

bool NumberParser::tryParse(const std::string& s, int& value)
{
    return tryParseInteger<int, 10>(s, value);
}

bool NumberParser::tryParseUnsigned(const std::string& s, unsigned& value)
{
    return tryParseInteger<unsigned, 10>(s, value);
}

bool NumberParser::tryParseHex(const std::string& s, unsigned& value)
{
    return tryParseInteger<unsigned, 16>(s, value);
}

bool NumberParser::tryParse64(const std::string& s, Int64& value)
{
    return tryParseInteger<Int64, 10>(s, value);
}

bool NumberParser::tryParseUnsigned64(const std::string& s, UInt64& value)
{
    return tryParseInteger<UInt64, 10>(s, value);
}

bool NumberParser::tryParseHex64(const std::string& s, UInt64& value)
{
    return tryParseInteger<UInt64, 16>(s, value);
}

bool NumberParser::tryParseFloat(const std::string& s, double& value)
{
    return readFloat(s, value);
}

int NumberParser::parse(const std::string& s)
{
    return parseInteger<int, 10>(s, INTEGER_MESSAGE);
}

unsigned NumberParser::parseUnsigned(const std::string& s)
{
    return parseInteger<unsigned, 10>(s, UNSIGNED_MESSAGE);
}

unsigned NumberParser::parseHex(const std::string& s)
{
    return parseInteger<unsigned, 16>(s, HEX_MESSAGE);
}

Int64 NumberParser::parse64(const std::string& s)
{
    return parseInteger<Int64, 10>(s, INTEGER_MESSAGE);
}

UInt64 NumberParser::parseUnsigned64(const std::string& s)
{
    return parseInteger<UInt64, 10>(s, UNSIGNED_MESSAGE);
}

UInt64 NumberParser::parseHex64(const std::string& s)
{
    return parseInteger<UInt64, 16>(s, HEX_MESSAGE);
}

double NumberParser::parseFloat(const std::string& s)
{
    double value = 0;
    if (!readFloat(s, value))
        throwSyntaxError(FLOAT_MESSAGE, s);
    return value;
}

} // namespace Kivo
