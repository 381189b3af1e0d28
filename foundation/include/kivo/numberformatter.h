#ifndef KIVO_NUMBERFORMATTER_H
#define KIVO_NUMBERFORMATTER_H

#include "kivo/foundation.h"

#include <cstring>
#include <string>
#include <type_traits>

namespace Kivo
{

// Turns numbers into text in one fixed way for the whole system, whatever
// the process's locale: '.' is the decimal point and digits are never
// grouped. Integer texts are those of the C library's "%d", "%u", "%*d",
// "%0*d", "%X" and "%0*X" at the argument's own width; floating-point texts
// those of "%.8g" (float), "%.16g" (double) and "%#.*f".
//
// Append forms append to a string and return nothing; format forms return
// the text as a new string. A violated argument check throws
// AssertionViolationException before anything is appended.
class NumberFormatter
{
public:
    NumberFormatter() = delete;

// The integer operations, the same for each of the six integer types:
//   append(str, value)                   decimal
//   append(str, value, width)            decimal right-aligned in spaces
//   appendZeroPadded(str, value, width)  decimal, zeros between sign and digits
//   appendHex(str, value)                upper-case hexadecimal of the bit
//                                        pattern at the value's own width
//   appendHex(str, value, width)         the same, zero-padded on the left
// and the format forms format, formatZeroPadded and formatHex.
// A width is a minimum from 1 to 63 ("width > 0 && width < 64"); a longer
// text is appended whole.
#define KIVO_NUMBERFORMATTER_INTEGER_OPERATIONS(T)                                                           \
    static void append(std::string& str, T value)                                                            \
    {                                                                                                        \
        appendDecimal(str, value);                                                                           \
    }                                                                                                        \
    static void append(std::string& str, T value, int width)                                                 \
    {                                                                                                        \
        checkWidth(width);                                                                                   \
        appendDecimal(str, value, width, false);                                                             \
    }                                                                                                        \
    static void appendZeroPadded(std::string& str, T value, int width)                                       \
    {                                                                                                        \
        checkWidth(width);                                                                                   \
        appendDecimal(str, value, width, true);                                                              \
    }                                                                                                        \
    static void appendHex(std::string& str, T value)                                                         \
    {                                                                                                        \
        appendHexBits(str, bitsOf(value), 0);                                                                \
    }                                                                                                        \
    static void appendHex(std::string& str, T value, int width)                                              \
    {                                                                                                        \
        checkWidth(width);                                                                                   \
        appendHexBits(str, bitsOf(value), width);                                                            \
    }                                                                                                        \
    static std::string format(T value)                                                                       \
    {                                                                                                        \
        std::string s;                                                                                       \
        append(s, value);                                                                                    \
        return s;                                                                                            \
    }                                                                                                        \
    static std::string format(T value, int width)                                                            \
    {                                                                                                        \
        std::string s;                                                                                       \
        append(s, value, width);                                                                             \
        return s;                                                                                            \
    }                                                                                                        \
    static std::string formatZeroPadded(T value, int width)                                                  \
    {                                                                                                        \
        std::string s;                                                                                       \
        appendZeroPadded(s, value, width);                                                                   \
        return s;                                                                                            \
    }                                                                                                        \
    static std::string formatHex(T value)                                                                    \
    {                                                                                                        \
        std::string s;                                                                                       \
        appendHex(s, value);                                                                                 \
        return s;                                                                                            \
    }                                                                                                        \
    static std::string formatHex(T value, int width)                                                         \
    {                                                                                                        \
        std::string s;                                                                                       \
        appendHex(s, value, width);                                                                          \
        return s;                                                                                            \
    }

    KIVO_NUMBERFORMATTER_INTEGER_OPERATIONS(int)
    KIVO_NUMBERFORMATTER_INTEGER_OPERATIONS(unsigned int)
    KIVO_NUMBERFORMATTER_INTEGER_OPERATIONS(long)
    KIVO_NUMBERFORMATTER_INTEGER_OPERATIONS(unsigned long)
    KIVO_NUMBERFORMATTER_INTEGER_OPERATIONS(Int64)
    KIVO_NUMBERFORMATTER_INTEGER_OPERATIONS(UInt64)

#undef KIVO_NUMBERFORMATTER_INTEGER_OPERATIONS

    // General notation with 8 significant digits ("%.8g" of the value as a double).
    static void append(std::string& str, float value);
    // General notation with 16 significant digits ("%.16g").
    static void append(std::string& str, double value);
    // Fixed notation with exactly `precision` decimals; the decimal point is
    // written also for precision 0 ("%#.*f"). Asserts
    // "precision >= 0 && precision < 32". The text is never cut, however
    // large the value.
    static void append(std::string& str, double value, int precision);
    // As above, right-aligned in `width` characters. Asserts
    // "width > 0 && width < 64 && precision >= 0 && precision < width".
    static void append(std::string& str, double value, int width, int precision);
    // The pointer's value as 2 * sizeof(void*) upper-case hexadecimal digits.
    static void append(std::string& str, const void* ptr);

    static std::string format(float value)
    {
        std::string s;
        append(s, value);
        return s;
    }
    static std::string format(double value)
    {
        std::string s;
        append(s, value);
        return s;
    }
    static std::string format(double value, int precision)
    {
        std::string s;
        append(s, value, precision);
        return s;
    }
    static std::string format(double value, int width, int precision)
    {
        std::string s;
        append(s, value, width, precision);
        return s;
    }
    static std::string format(const void* ptr)
    {
        std::string s;
        append(s, ptr);
        return s;
    }

private:
    static void checkWidth(int width);

    // Appends the sign (when negative) and the digits of magnitude; a width
    // above the text's length pads with spaces in front of the sign, or with
    // zeros between the sign and the digits.
    static void appendDecimalText(std::string& str, bool negative, UInt64 magnitude, int width,
                                  bool zeroPadded);
    // Upper-case hexadecimal digits of bits, zero-padded to width.
    static void appendHexBits(std::string& str, UInt64 bits, int width);
    // General notation with the given significant digits, and fixed
    // notation, computed exactly in integer arithmetic where the scaled value
    // fits 64 bits and general notation needs no exponent; false, with
    // nothing appended, where the full conversion must do it.
    static bool appendGeneralExactly(std::string& str, double value, int significantDigits);
    static bool appendFixedExactly(std::string& str, double value, int width, int precision);

    // The two digits of every number below 100, "00" to "99".
    static constexpr char DIGIT_PAIRS[] = "00010203040506070809"
                                          "10111213141516171819"
                                          "20212223242526272829"
                                          "30313233343536373839"
                                          "40414243444546474849"
                                          "50515253545556575859"
                                          "60616263646566676869"
                                          "70717273747576777879"
                                          "80818283848586878889"
                                          "90919293949596979899";
    // Room for the 20 digits of a UInt64 and a sign.
    static constexpr int DECIMAL_BUFFER_SIZE = 24;

    // Writes the decimal digits of value so that they end at end, two at a
    // time from the right, and returns where they begin: nothing needs the
    // number of digits beforehand.
    template <typename U> static char* writeDecimal(char* end, U value)
    {
        char* p = end;
        while (value >= 100)
        {
            const auto pair = static_cast<unsigned>(value % 100);
            value /= 100;
            p -= 2;
            std::memcpy(p, &DIGIT_PAIRS[2 * pair], 2);
        }
        if (value >= 10)
        {
            p -= 2;
            std::memcpy(p, &DIGIT_PAIRS[2 * static_cast<unsigned>(value)], 2);
        }
        else
        {
            *--p = static_cast<char>('0' + value);
        }
        return p;
    }

    // The magnitude, in unsigned arithmetic, so the most negative value
    // needs no special case.
    template <typename T> static bool isNegative(T value)
    {
        if constexpr (std::is_signed_v<T>)
            return value < 0;
        else
            return false;
    }
    template <typename T> static std::make_unsigned_t<T> magnitudeOf(T value)
    {
        const auto bits = static_cast<std::make_unsigned_t<T>>(value);
        return isNegative(value) ? 0 - bits : bits;
    }

    // The plain decimal text, the most frequent: inline, so that it costs
    // no call beyond the string's own append.
    template <typename T> static void appendDecimal(std::string& str, T value)
    {
        char buffer[DECIMAL_BUFFER_SIZE];
        char* const end = buffer + sizeof(buffer);
        const auto magnitude = magnitudeOf(value);
        // Most values fit 32 bits, whose divisions are the quicker ones.
        char* begin = sizeof(magnitude) > sizeof(UInt32) && magnitude > 0xFFFFFFFFu
                          ? writeDecimal(end, magnitude)
                          : writeDecimal(end, static_cast<UInt32>(magnitude));
        if (isNegative(value))
            *--begin = '-';
        str.append(begin, static_cast<std::size_t>(end - begin));
    }

    template <typename T> static void appendDecimal(std::string& str, T value, int width, bool zeroPadded)
    {
        appendDecimalText(str, isNegative(value), magnitudeOf(value), width, zeroPadded);
    }

    // The two's-complement bit pattern of value at its own width.
    template <typename T> static UInt64 bitsOf(T value)
    {
        return static_cast<std::make_unsigned_t<T>>(value);
    }
};

} // namespace Kivo

#endif
