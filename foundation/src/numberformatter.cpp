#include "kivo/numberformatter.h"

#include "kivo/bugcheck.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace Kivo
{

namespace
{

// Longest texts of each kind. to_chars never consults the locale, so the
// decimal point is always '.'.
// The form with a width allows up to 62 decimals (precision < width < 64).
constexpr int MAX_PRECISION = 62;
constexpr std::size_t INTEGER_BUFFER_SIZE = 24; // 20 digits of a UInt64, with room to spare
constexpr std::size_t GENERAL_BUFFER_SIZE = 32; // "-1.234567890123457e-308"
// A fixed-notation text of the largest double: sign, every integer digit
// (one more than the largest decimal exponent), the point and the decimals.
// Sized to the text so nothing is ever cut.
constexpr std::size_t FIXED_BUFFER_SIZE =
    1 + (std::numeric_limits<double>::max_exponent10 + 1) + 1 + MAX_PRECISION;

// The buffers above are sized for the longest text, so a conversion that
// does not fit is a programming error.
char* converted(std::to_chars_result result)
{
    if (result.ec != std::errc())
        KIVO_BUGCHECK_MSG("number text does not fit its buffer");
    return result.ptr;
}

// Appends [begin, end). The pointer-and-length append is the library's
// plain copy; the two-iterator form goes through its general replace.
inline void appendRange(std::string& str, const char* begin, const char* end)
{
    str.append(begin, static_cast<std::size_t>(end - begin));
}

void appendPadded(std::string& str, const char* begin, const char* end, int width)
{
    const int length = static_cast<int>(end - begin);
    if (width > length)
        str.append(static_cast<std::size_t>(width - length), ' ');
    appendRange(str, begin, end);
}

void appendGeneral(std::string& str, double value, int significantDigits)
{
    char buffer[GENERAL_BUFFER_SIZE];
    char* const end = converted(
        std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::general, significantDigits));
    appendRange(str, buffer, end);
}

// Fixed notation that always shows the decimal point ("%#.*f").
void appendFixed(std::string& str, double value, int width, int precision)
{
    char buffer[FIXED_BUFFER_SIZE];
    char* end =
        converted(std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::fixed, precision));
    // With no decimals the point is still written, in the room kept for
    // decimals; infinities and NaN have none.
    if (precision == 0 && end[-1] >= '0' && end[-1] <= '9')
        *end++ = '.';
    appendPadded(str, buffer, end, width);
}

__extension__ typedef unsigned __int128 UInt128;

// The powers of ten that a UInt64 holds, 10^0 to 10^19.
constexpr int MAX_POWER_OF_TEN = 19;
constexpr auto POWERS_OF_TEN = []
{
    std::array<UInt64, MAX_POWER_OF_TEN + 1> powers{};
    UInt64 power = 1;
    for (UInt64& p : powers)
    {
        p = power;
        power *= 10; // wraps after the last, unused
    }
    return powers;
}();

// A finite double as sign, mantissa and binary exponent: its magnitude is
// exactly mantissa * 2^exponent.
struct BinaryValue
{
    bool negative;
    UInt64 mantissa;
    int exponent;
};

BinaryValue binaryValue(double value)
{
    UInt64 bits;
    std::memcpy(&bits, &value, sizeof(bits));
    const int biased = static_cast<int>((bits >> 52) & 0x7FF);
    const UInt64 fraction = bits & ((UInt64(1) << 52) - 1);
    if (biased == 0)
        return {(bits >> 63) != 0, fraction, -1074}; // subnormal
    return {(bits >> 63) != 0, fraction | (UInt64(1) << 52), biased - 1075};
}

// The magnitude times 10^scale (0 to 2 * MAX_POWER_OF_TEN), rounded to the
// nearest integer and to the even one from halfway, as the full conversion
// rounds; false where that does not fit 64 bits. The product of mantissa
// and power stays below 2^127.
bool scaledAndRounded(const BinaryValue& value, int scale, UInt64& result)
{
    UInt128 n = UInt128(value.mantissa) * POWERS_OF_TEN[std::min(scale, MAX_POWER_OF_TEN)];
    if (scale > MAX_POWER_OF_TEN)
        n *= POWERS_OF_TEN[scale - MAX_POWER_OF_TEN];
    if (value.exponent >= 0)
    {
        if (value.exponent >= 64 || (n >> (64 - value.exponent)) != 0)
            return false;
        result = static_cast<UInt64>(n << value.exponent);
        return true;
    }
    const int shift = -value.exponent;
    if (shift >= 128)
    {
        // Below 2^127 shifted right by 128 or more: less than a half.
        result = 0;
        return true;
    }
    UInt128 quotient = n >> shift;
    const UInt128 remainder = n - (quotient << shift);
    const UInt128 half = UInt128(1) << (shift - 1);
    if (remainder > half || (remainder == half && (quotient & 1) != 0))
        ++quotient;
    if ((quotient >> 64) != 0)
        return false;
    result = static_cast<UInt64>(quotient);
    return true;
}

} // namespace

bool NumberFormatter::appendGeneralExactly(std::string& str, double value, int significantDigits)
{
    if (!std::isfinite(value))
        return false;
    const BinaryValue binary = binaryValue(value);
    char buffer[GENERAL_BUFFER_SIZE];
    char* p = buffer;
    if (binary.negative)
        *p++ = '-';
    if (binary.mantissa == 0)
    {
        *p++ = '0';
        appendRange(str, buffer, p);
        return true;
    }

    // The decimal exponent of the first significant digit: from the binary
    // one, then corrected by the digits themselves, which may also have
    // rounded up to one more digit.
    const int binaryExponent = binary.exponent + 63 - __builtin_clzll(binary.mantissa);
    int exponent = (binaryExponent * 78913) >> 18; // times log10(2), rounded down
    UInt64 digits = 0;
    for (int attempt = 0;; ++attempt)
    {
        // Exponent notation, or more than 64 bits: the full conversion.
        if (attempt == 3 || exponent < -4 || exponent >= significantDigits ||
            !scaledAndRounded(binary, significantDigits - 1 - exponent, digits))
            return false;
        if (digits >= POWERS_OF_TEN[significantDigits])
            ++exponent;
        else if (digits < POWERS_OF_TEN[significantDigits - 1])
            --exponent;
        else
            break;
    }

    // The digits without the trailing zeros of the fraction.
    char digitText[DECIMAL_BUFFER_SIZE];
    char* const digitEnd = digitText + sizeof(digitText);
    const char* const digitBegin = writeDecimal(digitEnd, digits);
    const char* const integerEnd = digitBegin + std::max(exponent + 1, 0);
    const char* last = digitEnd;
    while (last > integerEnd && last[-1] == '0')
        --last;
    if (exponent >= 0)
    {
        p = std::copy(digitBegin, integerEnd, p);
        if (last > integerEnd)
        {
            *p++ = '.';
            p = std::copy(integerEnd, last, p);
        }
    }
    else
    {
        *p++ = '0';
        *p++ = '.';
        p = std::fill_n(p, -exponent - 1, '0');
        p = std::copy(digitBegin, last, p);
    }
    appendRange(str, buffer, p);
    return true;
}

bool NumberFormatter::appendFixedExactly(std::string& str, double value, int width, int precision)
{
    if (!std::isfinite(value) || precision > MAX_POWER_OF_TEN)
        return false;
    const BinaryValue binary = binaryValue(value);
    UInt64 scaled;
    if (!scaledAndRounded(binary, precision, scaled))
        return false;
    // The integer digits, the point (always written) and exactly
    // `precision` decimals.
    char buffer[2 * DECIMAL_BUFFER_SIZE];
    char* const end = buffer + sizeof(buffer);
    const UInt64 unit = POWERS_OF_TEN[precision];
    char* p = end;
    if (precision > 0)
    {
        // The decimals with their leading zeros.
        char* const decimals = end - precision;
        std::fill(decimals, writeDecimal(end, scaled % unit), '0');
        p = decimals;
    }
    *--p = '.';
    p = writeDecimal(p, scaled / unit);
    if (binary.negative)
        *--p = '-';
    appendPadded(str, p, end, width);
    return true;
}

void NumberFormatter::checkWidth(int width)
{
    KIVO_ASSERT(width > 0 && width < 64);
}

void NumberFormatter::appendDecimalText(std::string& str, bool negative, UInt64 magnitude, int width,
                                        bool zeroPadded)
{
    char buffer[DECIMAL_BUFFER_SIZE];
    char* const end = buffer + sizeof(buffer);
    char* begin = magnitude <= std::numeric_limits<UInt32>::max()
                      ? writeDecimal(end, static_cast<UInt32>(magnitude))
                      : writeDecimal(end, magnitude);
    const int length = static_cast<int>(end - begin) + (negative ? 1 : 0);
    if (width > length)
    {
        if (zeroPadded)
        {
            if (negative)
                str += '-';
            str.append(static_cast<std::size_t>(width - length), '0');
            appendRange(str, begin, end);
            return;
        }
        str.append(static_cast<std::size_t>(width - length), ' ');
    }
    if (negative)
        *--begin = '-';
    appendRange(str, begin, end);
}

void NumberFormatter::appendHexBits(std::string& str, UInt64 bits, int width)
{
    static const char DIGITS[] = "0123456789ABCDEF";
    char buffer[INTEGER_BUFFER_SIZE];
    char* const end = buffer + sizeof(buffer);
    char* begin = end;
    do
    {
        *--begin = DIGITS[bits & 0xF];
        bits >>= 4;
    } while (bits != 0);
    const int length = static_cast<int>(end - begin);
    if (width > length)
        str.append(static_cast<std::size_t>(width - length), '0');
    appendRange(str, begin, end);
}

void NumberFormatter::append(std::string& str, float value)
{
    if (!appendGeneralExactly(str, static_cast<double>(value), 8))
        appendGeneral(str, static_cast<double>(value), 8);
}

void NumberFormatter::append(std::string& str, double value)
{
    if (!appendGeneralExactly(str, value, 16))
        appendGeneral(str, value, 16);
}

void NumberFormatter::append(std::string& str, double value, int precision)
{
    KIVO_ASSERT(precision >= 0 && precision < 32);
    if (!appendFixedExactly(str, value, 0, precision))
        appendFixed(str, value, 0, precision);
}

void NumberFormatter::append(std::string& str, double value, int width, int precision)
{
    KIVO_ASSERT(width > 0 && width < 64 && precision >= 0 && precision < width);
    if (!appendFixedExactly(str, value, width, precision))
        appendFixed(str, value, width, precision);
}

void NumberFormatter::append(std::string& str, const void* ptr)
{
    appendHexBits(str, reinterpret_cast<UIntPtr>(ptr), static_cast<int>(2 * sizeof(void*)));
}

} // namespace Kivo
