#include "kivo/numberformatter.h"

#include "kivo/bugcheck.h"

#include <charconv>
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

} // namespace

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
    appendGeneral(str, static_cast<double>(value), 8);
}

void NumberFormatter::append(std::string& str, double value)
{
    appendGeneral(str, value, 16);
}

void NumberFormatter::append(std::string& str, double value, int precision)
{
    KIVO_ASSERT(precision >= 0 && precision < 32);
    appendFixed(str, value, 0, precision);
}

void NumberFormatter::append(std::string& str, double value, int width, int precision)
{
    KIVO_ASSERT(width > 0 && width < 64 && precision >= 0 && precision < width);
    appendFixed(str, value, width, precision);
}

void NumberFormatter::append(std::string& str, const void* ptr)
{
    appendHexBits(str, reinterpret_cast<UIntPtr>(ptr), static_cast<int>(2 * sizeof(void*)));
}

} // namespace Kivo
