/*
 * Builds text from a printf-like format string and a vector of type-erased values. The overloads
 * with separate arguments gather them into a vector and end in the format() that scans the string,
 * copies plain characters and hands each conversion to formatOne(). That function reads flags,
 * width, precision and modifier in this order and then writes the value through a string stream.
 * One iterator into the format string is passed by reference through these steps, so each step
 * starts where the one before it stopped. A value of the wrong type leaves a marker in the text
 * instead of ending the call with an exception.
 */
#include "kivo/format.h"

#include "kivo/ascii.h"

#include <climits>
#include <locale>
#include <sstream>
#include <type_traits>

namespace Kivo {

namespace {

using FormatIterator = std::string::const_iterator;
using ValueIterator = std::vector<Any>::const_iterator;

// Decimal digits as a number; saturates instead of overflowing.
int readNumber(FormatIterator& itFmt, const FormatIterator& endFmt)
{
    // Without a digit at the current position the result is 0 and the iterator stays where it is.
    int number = 0;
    for (; itFmt != endFmt && Ascii::isDigit(*itFmt); ++itFmt)
    {
        const int digit = *itFmt - '0';
        // The limit is tested before multiplying, so the int cannot overflow. With a 32-bit int,
        // 214748364 followed by 7 has the limit 214748364 and gives 2147483647 exactly; followed
        // by 8 the limit is 214748363, so the number saturates.
        number = number > (INT_MAX - digit) / 10 ? INT_MAX : number * 10 + digit;
    }
    return number;
}

// Flags may come in any order and may repeat. The first other character ends them and is left for
// the width.
void readFlags(std::ostream& stream, FormatIterator& itFmt, const FormatIterator& endFmt)
{
    for (; itFmt != endFmt; ++itFmt)
    {
        switch (*itFmt)
        {
        case '-':
            stream.setf(std::ios::left, std::ios::adjustfield);
            break;
        case '+':
            stream.setf(std::ios::showpos);
            break;
        // Zeros ahead of the width count as flags: in "%08d" the 0 sets the fill character and the
        // 8 is read as the width.
        case '0':
            stream.fill('0');
            break;
        case '#':
            stream.setf(std::ios::showpoint | std::ios::showbase);
            break;
        default:
            return;
        }
    }
}

void readWidthAndPrecision(std::ostream& stream, FormatIterator& itFmt, const FormatIterator& endFmt)
{
    const int width = readNumber(itFmt, endFmt);
    // Width 0 is what a new stream has anyway, so a missing width needs no call.
    if (width != 0)
        stream.width(width);
    if (itFmt != endFmt && *itFmt == '.')
    {
        ++itFmt;
        // A point without digits means precision 0, because readNumber() then returns 0.
        stream.precision(readNumber(itFmt, endFmt));
    }
}

// At most one modifier character is consumed, so a 64-bit integer is asked for with 'L', not with
// a doubled 'l'. The result 0 stands for no modifier.
char readModifier(FormatIterator& itFmt, const FormatIterator& endFmt)
{
    if (itFmt != endFmt && (*itFmt == 'l' || *itFmt == 'L' || *itFmt == 'h' || *itFmt == '?'))
        return *itFmt++;
    return 0;
}

// Conversions without a case here, such as 'u', keep the defaults of the new stream, which writes
// integers in decimal.
void setStreamFor(std::ostream& stream, char conversion)
{
    switch (conversion)
    {
    case 'd':
    case 'i':
        stream.setf(std::ios::dec, std::ios::basefield);
        break;
    case 'o':
        stream.setf(std::ios::oct, std::ios::basefield);
        break;
    case 'x':
        stream.setf(std::ios::hex, std::ios::basefield);
        break;
    case 'X':
        stream.setf(std::ios::hex, std::ios::basefield);
        stream.setf(std::ios::uppercase);
        break;
    case 'e':
        stream.setf(std::ios::scientific, std::ios::floatfield);
        break;
    case 'E':
        stream.setf(std::ios::scientific, std::ios::floatfield);
        stream.setf(std::ios::uppercase);
        break;
    case 'f':
        stream.setf(std::ios::fixed, std::ios::floatfield);
        break;
    default:
        break;
    }
}

// The pointer form of AnyCast gives null for another type instead of throwing. The result tells
// the caller whether something was written, which lets a chain of || stop at the first type that
// fits.
template <typename T>
bool writeIf(std::ostream& stream, const Any& value)
{
    const T* p = AnyCast<T>(&value);
    if (p)
        stream << *p;
    return p != nullptr;
}

// The '?' modifier: any integer type. Character types are written as
// numbers; a value of any other type writes nothing.
void writeAnyInteger(std::ostream& stream, const Any& value)
{
    // A stream would print a character type as a character; after the cast, 'A' comes out as 65 in
    // ASCII.
    if (const char* c = AnyCast<char>(&value))
        stream << static_cast<int>(*c);
    else if (const signed char* sc = AnyCast<signed char>(&value))
        stream << static_cast<int>(*sc);
    else if (const unsigned char* uc = AnyCast<unsigned char>(&value))
        stream << static_cast<unsigned>(*uc);
    else
        writeIf<short>(stream, value) || writeIf<unsigned short>(stream, value) ||
            writeIf<int>(stream, value) || writeIf<unsigned>(stream, value) || writeIf<long>(stream, value) ||
            writeIf<unsigned long>(stream, value) || writeIf<Int64>(stream, value) ||
            writeIf<UInt64>(stream, value) || writeIf<bool>(stream, value);
}

// A number whose type the modifier selects: none, 'l', 'L' or 'h'. With an
// integer conversion '?' takes any integer type; with a floating-point
// conversion it changes nothing.
template <typename Plain, typename Long, typename LongLong, typename Short>
void writeNumber(std::ostream& stream, char modifier, const Any& value)
{
    switch (modifier)
    {
    case 'l':
        stream << AnyCast<Long>(value);
        break;
    case 'L':
        stream << AnyCast<LongLong>(value);
        break;
    case 'h':
        stream << AnyCast<Short>(value);
        break;
    case '?':
        // The type is tested at compile time, so the integer branch is left out for floating-point
        // types and control falls through to the plain type.
        if constexpr (std::is_integral_v<Plain>)
        {
            writeAnyInteger(stream, value);
            break;
        }
        [[fallthrough]];
    default:
        stream << AnyCast<Plain>(value);
        break;
    }
}

// Writes the value that the conversion and modifier call for. The value
// iterator moves on before the value is read, so a value of the wrong type
// still counts as consumed.
void writeValue(std::ostream& stream, char conversion, char modifier, ValueIterator& itVal)
{
    switch (conversion)
    {
    case 'b':
        stream << AnyCast<bool>(*itVal++);
        break;
    case 'c':
        stream << AnyCast<char>(*itVal++);
        break;
    case 'd':
    case 'i':
        writeNumber<int, long, Int64, short>(stream, modifier, *itVal++);
        break;
    case 'o':
    case 'u':
    case 'x':
    case 'X':
        // These conversions ask for unsigned types; with '?' a signed value is accepted as well.
        writeNumber<unsigned, unsigned long, UInt64, unsigned short>(stream, modifier, *itVal++);
        break;
    case 'e':
    case 'E':
    case 'f':
        // Both 'l' and 'L' select long double here, and 'h' selects float.
        writeNumber<double, long double, long double, float>(stream, modifier, *itVal++);
        break;
    case 's':
        stream << RefAnyCast<std::string>(*itVal++);
        break;
    case 'z':
        stream << AnyCast<std::size_t>(*itVal++);
        break;
    // An unknown conversion prints its own character and consumes no value. This is also how "%%"
    // yields a percent sign while values are left.
    default:
        stream << conversion;
        break;
    }
}

// One conversion, from just after its '%' (and index), on a fresh stream
// in the classic locale.
void formatOne(std::string& result, FormatIterator& itFmt, const FormatIterator& endFmt, ValueIterator& itVal)
{
    // A new stream for each conversion keeps flags, fill and precision from leaking into the next
    // one. The classic locale gives a decimal point and no digit grouping, whatever the global
    // locale is.
    std::ostringstream stream;
    stream.imbue(std::locale::classic());
    readFlags(stream, itFmt, endFmt);
    readWidthAndPrecision(stream, itFmt, endFmt);
    const char modifier = readModifier(itFmt, endFmt);
    // A format string that ends before the conversion character, as in "%5", adds nothing to the
    // result.
    if (itFmt != endFmt)
    {
        const char conversion = *itFmt++;
        setStreamFor(stream, conversion);
        try
        {
            writeValue(stream, conversion, modifier, itVal);
        }
        catch (const BadCastException&)
        {
            // The cast fails before anything is written, so the marker stands in place of the
            // value and the text after it is formatted as usual.
            stream << "[ERRFMT]";
        }
    }
    result.append(stream.str());
}

} // namespace

// Appends to result, whose earlier content is kept.
void format(std::string& result, const std::string& fmt, const std::vector<Any>& values)
{
    FormatIterator itFmt = fmt.begin();
    const FormatIterator endFmt = fmt.end();
    ValueIterator itVal = values.begin();
    while (itFmt != endFmt)
    {
        if (*itFmt != '%')
        {
            result += *itFmt++;
            continue;
        }
        ++itFmt;
        if (itFmt != endFmt && itVal != values.end())
        {
            if (*itFmt == '[')
            {
                ++itFmt;
                // Indexes count from zero, so "%[1]d" takes the second value, and missing digits
                // mean index 0. A number too large for an int has saturated by now, so it meets
                // the range check below instead of wrapping round to a valid index.
                const int index = readNumber(itFmt, endFmt);
                if (itFmt != endFmt && *itFmt == ']')
                    ++itFmt;
                if (static_cast<std::size_t>(index) >= values.size())
                    throw InvalidArgumentException("format argument index out of range", fmt);
                // An indexed value leaves the sequential position where it is.
                ValueIterator itIndexed = values.begin() + index;
                formatOne(result, itFmt, endFmt, itIndexed);
            }
            else
            {
                formatOne(result, itFmt, endFmt, itVal);
            }
        }
        else if (itFmt != endFmt)
        {
            // With no value left, the '%' is dropped and the next character copied: "%%" still
            // gives "%", and "%d" gives "d".
            result += *itFmt++;
        }
    }
}

void format(std::string& result, const std::string& fmt, const Any& value1)
{
    // The explicit vector selects the overload that scans the format string.
    format(result, fmt, std::vector<Any>{value1});
}

void format(std::string& result, const std::string& fmt, const Any& value1, const Any& value2)
{
    format(result, fmt, std::vector<Any>{value1, value2});
}

void format(std::string& result, const std::string& fmt, const Any& value1, const Any& value2,
            const Any& value3)
{
    format(result, fmt, std::vector<Any>{value1, value2, value3});
}

void format(std::string& result, const std::string& fmt, const Any& value1, const Any& value2,
            const Any& value3, const Any& value4)
{
    format(result, fmt, std::vector<Any>{value1, value2, value3, value4});
}

void format(std::string& result, const std::string& fmt, const Any& value1, const Any& value2,
            const Any& value3, const Any& value4, const Any& value5)
{
    format(result, fmt, std::vector<Any>{value1, value2, value3, value4, value5});
}

void format(std::string& result, const std::string& fmt, const Any& value1, const Any& value2,
            const Any& value3, const Any& value4, const Any& value5, const Any& value6)
{
    format(result, fmt, std::vector<Any>{value1, value2, value3, value4, value5, value6});
}

namespace {

// Starts from an empty string, because the format() called here appends.
template <typename... Values>
std::string formatted(const std::string& fmt, const Values&... values)
{
    std::string result;
    format(result, fmt, std::vector<Any>{values...});
    return result;
}

} // namespace

std::string format(const std::string& fmt, const Any& value1)
{
    return formatted(fmt, value1);
}

std::string format(const std::string& fmt, const Any& value1, const Any& value2)
{
    return formatted(fmt, value1, value2);
}

std::string format(const std::string& fmt, const Any& value1, const Any& value2, const Any& value3)
{
    return formatted(fmt, value1, value2, value3);
}

std::string format(const std::string& fmt, const Any& value1, const Any& value2, const Any& value3,
                   const Any& value4)
{
    return formatted(fmt, value1, value2, value3, value4);
}

std::string format(const std::string& fmt, const Any& value1, const Any& value2, const Any& value3,
                   const Any& value4, const Any& value5)
{
    return formatted(fmt, value1, value2, value3, value4, value5);
}

std::string format(const std::string& fmt, const Any& value1, const Any& value2, const Any& value3,
                   const Any& value4, const Any& value5, const Any& value6)
{
    return formatted(fmt, value1, value2, value3, value4, value5, value6);
}

} // namespace Kivo
