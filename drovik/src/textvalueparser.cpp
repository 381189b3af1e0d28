/*
 * Reads integers and booleans from text and keeps malformed input apart from numbers that are
 * merely too large. An integer is parsed at 64 bits first and then checked against the range of
 * the target type. When the 64-bit parse itself fails, the text is scanned again to tell which of
 * the two cases it is. parseIntegerInRange() reports a range error as false, and parseInteger()
 * turns that into an exception.
 */
#include "kivo/drovik/textvalueparser.h"

#include "kivo/ascii.h"
#include "kivo/drovik/drovikexception.h"
#include "kivo/drovik/schematext.h"
#include "kivo/numberparser.h"
#include "kivo/stringfunctions.h"

#include <limits>
#include <type_traits>

namespace Kivo
{
namespace Drovik
{

namespace
{

// Returns text.size() when the text is empty or all blanks, so callers test the position before
// they read there.
std::size_t firstNonBlank(const std::string& text)
{
    std::size_t pos = 0;
    while (pos < text.size() && Ascii::isSpace(text[pos]))
        ++pos;
    return pos;
}

// NumberParser's grammar of a decimal integer, whatever its size: blanks,
// a sign, digits, then the end of the text or a NUL.
bool isDecimalInteger(const std::string& text)
{
    std::size_t pos = firstNonBlank(text);
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-'))
        ++pos;
    const std::size_t digits = pos;
    while (pos < text.size() && Ascii::isDigit(text[pos]))
        ++pos;
    // At least one digit is required, so "-" and an empty text fail, while "99999999999999999999"
    // passes although no 64-bit type can hold it.
    return pos > digits && (pos == text.size() || text[pos] == '\0');
}

// After a 64-bit parse failed: an integer too large even for 64 bits is out
// of range (false); other text raises the parser's own SyntaxException.
template <class Wide> bool outOfRangeOrThrow(const std::string& text)
{
    if (!isDecimalInteger(text))
    {
        // Called for the exception alone, with the result dropped. It is the throwing counterpart
        // of the parser that has just failed, so the error fits the type being read.
        if constexpr (std::is_signed_v<Wide>)
            NumberParser::parse64(text);
        else
            NumberParser::parseUnsigned64(text);
    }
    return false;
}

} // namespace

// Has three outcomes: true with value set, false with value untouched for a number out of range,
// and a SyntaxException for text that is no integer.
template <class T> bool TextValueParser::parseIntegerInRange(const std::string& text, T& value)
{
    static_assert(std::is_integral_v<T> && sizeof(T) <= sizeof(Int64), "an integer of at most 64 bits");
    const std::size_t first = firstNonBlank(text);
    // The unsigned parser would take "-1" as its largest value: a negative
    // number is read signed, and only zero fits an unsigned type.
    if (std::is_signed_v<T> || (first < text.size() && text[first] == '-'))
    {
        Int64 wide = 0;
        if (!NumberParser::tryParse64(text, wide))
            return outOfRangeOrThrow<Int64>(text);
        if constexpr (std::is_signed_v<T>)
        {
            // The limits are widened to Int64 and are inclusive: for Int8, "-128" is accepted and
            // "128" gives false.
            if (wide < Int64(std::numeric_limits<T>::min()) || wide > Int64(std::numeric_limits<T>::max()))
                return false;
        }
        else if (wide != 0)
        {
            return false;
        }
        value = static_cast<T>(wide);
        return true;
    }
    UInt64 wide = 0;
    if (!NumberParser::tryParseUnsigned64(text, wide))
        return outOfRangeOrThrow<UInt64>(text);
    // "300" parses well at 64 bits but exceeds the 255 of a UInt8, so it stops here before the
    // cast could cut it down to 44.
    if (wide > UInt64(std::numeric_limits<T>::max()))
        return false;
    value = static_cast<T>(wide);
    return true;
}

// Both kinds of bad input throw, but differently: as a UInt8, "300" raises DeserializerException
// and "abc" raises SyntaxException.
template <class T> T TextValueParser::parseInteger(const std::string& text)
{
    T value = 0;
    if (!parseIntegerInRange(text, value))
        throw DeserializerException("Integer value out of range", text);
    return value;
}

// The template bodies are in this source file, so other files can link only to the types
// instantiated here. A new type needs a line in both groups.
template bool TextValueParser::parseIntegerInRange(const std::string&, Int8&);
template bool TextValueParser::parseIntegerInRange(const std::string&, UInt8&);
template bool TextValueParser::parseIntegerInRange(const std::string&, Int16&);
template bool TextValueParser::parseIntegerInRange(const std::string&, UInt16&);
template bool TextValueParser::parseIntegerInRange(const std::string&, Int32&);
template bool TextValueParser::parseIntegerInRange(const std::string&, UInt32&);
template bool TextValueParser::parseIntegerInRange(const std::string&, long&);
template bool TextValueParser::parseIntegerInRange(const std::string&, unsigned long&);
template bool TextValueParser::parseIntegerInRange(const std::string&, Int64&);
template bool TextValueParser::parseIntegerInRange(const std::string&, UInt64&);
template Int8 TextValueParser::parseInteger<Int8>(const std::string&);
template UInt8 TextValueParser::parseInteger<UInt8>(const std::string&);
template Int16 TextValueParser::parseInteger<Int16>(const std::string&);
template UInt16 TextValueParser::parseInteger<UInt16>(const std::string&);
template Int32 TextValueParser::parseInteger<Int32>(const std::string&);
template UInt32 TextValueParser::parseInteger<UInt32>(const std::string&);
template long TextValueParser::parseInteger<long>(const std::string&);
template unsigned long TextValueParser::parseInteger<unsigned long>(const std::string&);
template Int64 TextValueParser::parseInteger<Int64>(const std::string&);
template UInt64 TextValueParser::parseInteger<UInt64>(const std::string&);

bool TextValueParser::tryParseUPnPBoolean(const std::string& text, bool& value)
{
    const std::string word = SchemaText::collapse(text);
    // Words match in any case, the digits exactly: "YES" is true, but "01" matches nothing,
    // returns false and leaves value alone.
    if (word == "1" || icompare(word, "true") == 0 || icompare(word, "yes") == 0)
    {
        value = true;
        return true;
    }
    if (word == "0" || icompare(word, "false") == 0 || icompare(word, "no") == 0)
    {
        value = false;
        return true;
    }
    return false;
}

} // namespace Drovik
} // namespace Kivo
