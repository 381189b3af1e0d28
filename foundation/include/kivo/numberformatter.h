#ifndef KIVO_NUMBERFORMATTER_H
#define KIVO_NUMBERFORMATTER_H

#include "kivo/foundation.h"

#include <string>
#include <type_traits>

namespace Kivo {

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
        appendDecimal(str, value, 0, false);                                                                 \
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

    template <typename T>
    static void appendDecimal(std::string& str, T value, int width, bool zeroPadded)
    {
        // The magnitude is taken in unsigned arithmetic, so the most negative
        // value needs no special case.
        const UInt64 bits = static_cast<UInt64>(value);
        if constexpr (std::is_signed_v<T>)
        {
            if (value < 0)
                return appendDecimalText(str, true, 0 - bits, width, zeroPadded);
        }
        appendDecimalText(str, false, bits, width, zeroPadded);
    }

    // The two's-complement bit pattern of value at its own width.
    template <typename T>
    static UInt64 bitsOf(T value)
    {
        return static_cast<std::make_unsigned_t<T>>(value);
    }
};

} // namespace Kivo

#endif
