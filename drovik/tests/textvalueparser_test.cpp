// Values read from the text of a peer's message: integers only within their
// type's range, booleans in every form UPnP receivers accept.

#include "kivo/drovik/textvalueparser.h"

#include "kivo/drovik/drovikexception.h"
#include "kivo/exception.h"

#include <gtest/gtest.h>

#include <string>

using Kivo::Drovik::TextValueParser;

namespace
{

// Whether text reads into a T, and as which number (in decimal).
template <class T> std::string read(const std::string& text)
{
    // A marker that a refused parse must leave untouched; the second message below tells a parser
    // that writes before it checks the range from one that does not.
    T value = 42;
    if (!TextValueParser::parseIntegerInRange(text, value))
        return value == 42 ? "out of range" : "out of range, value changed";
    // Small types such as UInt8 are promoted to int here, so 255 prints as "255" and not as a
    // character.
    return std::to_string(value);
}

} // namespace

// Checks both sides of the limits. A parser that merely narrowed the number would turn "256" into
// 0 for UInt8, "300" into 44 for Int8 and "70000" into 4464 for UInt16, so those rows must be
// refused instead. A minus sign alone is no reason to refuse an unsigned value: "-0" reads as 0,
// while "-1" is out of range.
TEST(TextValueParser, IntegersOnlyWithinTheirTypesRange)
{
    const struct
    {
        // A pointer to one instance of the template above, which lets a single table cover many
        // integer types. The long row expects a 64-bit long.
        std::string (*read)(const std::string&);
        const char* text;
        const char* expected;
    } rows[] = {
        {read<Kivo::UInt8>, "255", "255"},
        {read<Kivo::UInt8>, "256", "out of range"},
        {read<Kivo::UInt8>, "-1", "out of range"},
        {read<Kivo::UInt8>, "-0", "0"},
        {read<Kivo::UInt8>, "+7", "7"},
        {read<Kivo::Int8>, "-128", "-128"},
        {read<Kivo::Int8>, "-129", "out of range"},
        {read<Kivo::Int8>, "300", "out of range"},
        {read<Kivo::UInt16>, "70000", "out of range"},
        {read<Kivo::UInt16>, "-1", "out of range"},
        {read<Kivo::Int16>, "-32769", "out of range"},
        {read<Kivo::UInt32>, "4294967295", "4294967295"},
        {read<Kivo::UInt32>, "4294967296", "out of range"},
        {read<Kivo::UInt32>, "-1", "out of range"},
        {read<Kivo::Int32>, "2147483648", "out of range"},
        {read<long>, "-9223372036854775808", "-9223372036854775808"},
        {read<unsigned long>, "-5", "out of range"},
        {read<Kivo::UInt64>, "18446744073709551615", "18446744073709551615"},
        {read<Kivo::UInt64>, "18446744073709551616", "out of range"},
        {read<Kivo::UInt64>, "-1", "out of range"},
        {read<Kivo::Int64>, "-99999999999999999999", "out of range"},
        {read<Kivo::Int32>, " 12", "12"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(row.expected, row.read(row.text)) << row.text;

    // Text that is no integer stays the number parser's error.
    for (const char* text : {"", "abc", "12x", "1 ", "--1", "0x10"})
    {
        // Malformed text throws, whereas a well-formed number outside the range returns false.
        // Spaces are not treated alike at both ends: " 12" is read in the table above, but "1 " is
        // an error.
        Kivo::UInt8 value = 0;
        EXPECT_THROW(TextValueParser::parseIntegerInRange(text, value), Kivo::SyntaxException) << text;
    }
    // parseInteger has no result flag to return, so 40000, above the Int16 limit of 32767, has to
    // surface as an exception.
    EXPECT_THROW(TextValueParser::parseInteger<Kivo::Int16>("40000"), Kivo::Drovik::DeserializerException);
    EXPECT_EQ(-3, TextValueParser::parseInteger<Kivo::Int16>("-3"));
}

// Letter case and surrounding white space do not matter, but of the numbers only the plain "0" and
// "1" count: "01", "2" and "-1" are refused.
TEST(TextValueParser, UPnPBooleans)
{
    const struct
    {
        const char* text;
        bool parsed;
        // Means something only where parsed is true; the refused rows carry false as a filler.
        bool value;
    } rows[] = {
        {"1", true, true},      {"0", true, false},   {"true", true, true},    {"FALSE", true, false},
        {"yes", true, true},    {"Yes", true, true},  {"no", true, false},     {"NO", true, false},
        {"7", false, false},    {"2", false, false},  {"maybe", false, false}, {"", false, false},
        {" yes\n", true, true}, {"-1", false, false}, {"01", false, false},
    };
    for (const auto& row : rows)
    {
        // Starts as the opposite of the expected result, so a parser that reports success without
        // storing anything fails the check below.
        bool value = !row.value;
        EXPECT_EQ(row.parsed, TextValueParser::tryParseUPnPBoolean(row.text, value)) << row.text;
        if (row.parsed)
        {
            EXPECT_EQ(row.value, value) << row.text;
        }
    }
}
