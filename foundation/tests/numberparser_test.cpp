/*
 * Checks NumberParser in its two forms, one that returns false on bad text and one that throws
 * SyntaxException. Integer kinds run through tables in checkIntegerKind, and decimal runs of many
 * lengths are compared with a reference built on strtoull. Floating-point texts are compared with
 * a classic-locale stream and, for fixed and seeded random texts, bit for bit with
 * std::from_chars. The tests also fix what the output variable holds after a failure, which
 * differs between integers and floating-point numbers.
 */
#include "kivo/exception.h"
#include "kivo/numberparser.h"

#include "decimalcommalocale.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <locale>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

using namespace Kivo;

namespace
{

// The explicit length keeps the NUL and the two letters after it, since a plain literal would end
// at the NUL. The integer kinds read this text as 12, while the floating-point kind refuses it.
const std::string EMBEDDED_NUL("12\0ab", 5);

template <typename T> struct IntegerCase
{
    std::string text;
    bool valid;
    // Not looked at when valid is false.
    T value;
};

// Runs a table through both forms of one integer kind: the trying form
// returns the value or false; the throwing form returns the same value or
// throws SyntaxException with the kind's message and the text.
template <typename T>
void checkIntegerKind(bool (*tryParseFn)(const std::string&, T&), T (*parseFn)(const std::string&),
                      const std::string& message, std::initializer_list<IntegerCase<T>> cases)
{
    for (const IntegerCase<T>& c : cases)
    {
        SCOPED_TRACE("text \"" + c.text + "\"");
        T value = 0;
        EXPECT_EQ(tryParseFn(c.text, value), c.valid);
        if (c.valid)
        {
            EXPECT_EQ(value, c.value);
            EXPECT_EQ(parseFn(c.text), c.value);
            continue;
        }
        try
        {
            parseFn(c.text);
            // Records the failure without leaving the function, so the remaining cases still run.
            ADD_FAILURE() << "accepted";
        }
        catch (const SyntaxException& exc)
        {
            // An empty text adds neither colon nor text: "Not a valid integer" alone, but "Not a
            // valid integer: 42x" for 42x.
            EXPECT_EQ(exc.message(), c.text.empty() ? message : message + ": " + c.text);
        }
    }
}

} // namespace

TEST(NumberParser, SignedDecimal)
{
    // White space is accepted before the number but not after it, and a sign must be followed
    // directly by a digit. The smallest int is written as -2147483647 - 1 because 2147483648 by
    // itself is not an int.
    checkIntegerKind<int>(&NumberParser::tryParse, &NumberParser::parse, "Not a valid integer",
                          {{"42", true, 42},
                           {" 42", true, 42},
                           {"+42", true, 42},
                           {"-42", true, -42},
                           {"\t\n\v\f\r7", true, 7},
                           {"0042", true, 42},
                           {"2147483647", true, 2147483647},
                           {"-2147483648", true, -2147483647 - 1},
                           {EMBEDDED_NUL, true, 12},
                           {"42 ", false, 0},
                           {"4 2", false, 0},
                           {"42x", false, 0},
                           {"0x2A", false, 0},
                           {"1.0", false, 0},
                           {"", false, 0},
                           {"   ", false, 0},
                           {"+", false, 0},
                           {"- 1", false, 0},
                           {"+-1", false, 0},
                           {"2147483648", false, 0},
                           {"-2147483649", false, 0},
                           {"99999999999999999999999", false, 0}});
    checkIntegerKind<Int64>(&NumberParser::tryParse64, &NumberParser::parse64, "Not a valid integer",
                            {{"9223372036854775807", true, 9223372036854775807LL},
                             {"-9223372036854775808", true, -9223372036854775807LL - 1},
                             {"-42", true, -42},
                             {"9223372036854775808", false, 0},
                             {"-9223372036854775809", false, 0},
                             {"42 ", false, 0}});
}

TEST(NumberParser, UnsignedDecimalNegatesModuloItsWidth)
{
    // A minus sign negates modulo 2^32, so -1 gives 4294967295 and -4294967295 gives 1. The
    // magnitude must fit before it is negated: -4294967296 is refused although it would wrap to 0.
    checkIntegerKind<unsigned>(&NumberParser::tryParseUnsigned, &NumberParser::parseUnsigned,
                               "Not a valid unsigned integer",
                               {{"4294967295", true, 4294967295u},
                                {"-1", true, 4294967295u},
                                {"-4294967295", true, 1u},
                                {"+7", true, 7u},
                                {EMBEDDED_NUL, true, 12u},
                                {"4294967296", false, 0},
                                {"-4294967296", false, 0},
                                {"1a", false, 0},
                                {"", false, 0}});
    checkIntegerKind<UInt64>(&NumberParser::tryParseUnsigned64, &NumberParser::parseUnsigned64,
                             "Not a valid unsigned integer",
                             {{"18446744073709551615", true, 18446744073709551615ULL},
                              {"-1", true, 18446744073709551615ULL},
                              {"18446744073709551616", false, 0},
                              {" ", false, 0}});
}

TEST(NumberParser, Hexadecimal)
{
    // The prefix is optional and comes after the sign, but it needs a digit behind it, so 0x alone
    // is refused and not read as 0. Nine digits such as 100000000 pass 32 bits.
    checkIntegerKind<unsigned>(&NumberParser::tryParseHex, &NumberParser::parseHex,
                               "Not a valid hexadecimal integer",
                               {{"2a", true, 42u},
                                {"2A", true, 42u},
                                {"0x2A", true, 42u},
                                {"0X2a", true, 42u},
                                {" -0x1", true, 0xFFFFFFFFu},
                                {"FFFFFFFF", true, 0xFFFFFFFFu},
                                {"0", true, 0u},
                                {"2g", false, 0},
                                {"0x", false, 0},
                                {"x1", false, 0},
                                {"0x 1", false, 0},
                                {"100000000", false, 0},
                                {"2a ", false, 0}});
    checkIntegerKind<UInt64>(&NumberParser::tryParseHex64, &NumberParser::parseHex64,
                             "Not a valid hexadecimal integer",
                             {{"ffffffffffffffff", true, 0xFFFFFFFFFFFFFFFFULL},
                              {"0x123456789abcdef0", true, 0x123456789ABCDEF0ULL},
                              {"10000000000000000", false, 0}});
}

namespace
{

// The magnitude of a run of decimal digits, or nothing when it exceeds 64
// bits: the C library's conversion, given the digits alone.
std::optional<UInt64> referenceMagnitude(const std::string& digits)
{
    // strtoull sets errno on overflow but does not clear it on success. The result cannot tell the
    // two apart: 18446744073709551615 is a valid value and also what an overflow returns.
    errno = 0;
    const UInt64 magnitude = std::strtoull(digits.c_str(), nullptr, 10);
    if (errno == ERANGE)
        return std::nullopt;
    return magnitude;
}

// What a kind should make of sign and digits: the value, or nothing when
// the magnitude does not fit.
template <typename T> std::optional<T> referenceValue(const std::string& sign, const std::string& digits)
{
    using U = std::make_unsigned_t<T>;
    const std::optional<UInt64> magnitude = referenceMagnitude(digits);
    UInt64 limit = std::numeric_limits<T>::max();
    // A negative signed value reaches one further than a positive one: for int, 2147483648 fits
    // with a minus sign and not without. Unsigned types keep the same limit for both signs.
    if (std::is_signed_v<T> && sign == "-")
        ++limit;
    if (!magnitude || *magnitude > limit)
        return std::nullopt;
    const U bits = static_cast<U>(*magnitude);
    // Negating in the unsigned type cannot overflow. For int and -2147483648, bits is 0x80000000,
    // its negation is the same pattern, and that reads as the smallest int.
    return static_cast<T>(sign == "-" ? U(0 - bits) : bits);
}

template <typename T> void checkDecimalLengths(bool (*tryParseFn)(const std::string&, T&))
{
    // Digit runs of every length around the widths of the types, so that
    // both the steps of several digits and the single steps, the unchecked
    // and the checked accumulation all take part.
    std::vector<std::string> runs;
    // Up to 22 digits, two more than the largest 64-bit value has. The run with three leading
    // zeros shows that the magnitude and not the number of characters decides whether a text fits.
    for (std::size_t length = 1; length <= 22; ++length)
    {
        runs.push_back(std::string("98765432109876543210987").substr(0, length));
        runs.push_back(std::string(length, '9'));
        runs.push_back("1" + std::string(length - 1, '0'));
        runs.push_back("000" + std::string("1234567890123456789012").substr(0, length));
    }
    for (const char* limit : {"2147483647", "2147483648", "4294967295", "4294967296", "9223372036854775807",
                              "9223372036854775808", "18446744073709551615", "18446744073709551616"})
        runs.push_back(limit);
    for (const std::string& digits : runs)
    {
        for (const char* sign : {"", "-", "+"})
        {
            for (const char* tail : {"", "x", " "})
            {
                const std::string text = std::string(" ") + sign + digits + tail;
                SCOPED_TRACE("text \"" + text + "\"");
                // The reference ignores the tail. A tail makes the call return false, yet a number
                // that fits is still stored: " 12x" stores 12. Where the digits do not fit, value
                // keeps the 7 it started with.
                const std::optional<T> expected = referenceValue<T>(sign, digits);
                T value = 7;
                EXPECT_EQ(tryParseFn(text, value), expected.has_value() && *tail == '\0');
                EXPECT_EQ(value, expected.value_or(7));
            }
        }
    }
}

} // namespace

TEST(NumberParser, DecimalsOfEveryLengthMatchTheCLibrary)
{
    checkDecimalLengths<int>(&NumberParser::tryParse);
    checkDecimalLengths<unsigned>(&NumberParser::tryParseUnsigned);
    checkDecimalLengths<Int64>(&NumberParser::tryParse64);
    checkDecimalLengths<UInt64>(&NumberParser::tryParseUnsigned64);

    // Digits followed by a NUL and more digits read up to the NUL.
    int value = 0;
    // The literal is split after \0 because the digits 5 and 6 would otherwise become part of the
    // octal escape. The length 9 counts four digits, the NUL and four more digits.
    EXPECT_TRUE(NumberParser::tryParse(std::string("1234\0"
                                                   "5678",
                                                   9),
                                       value));
    EXPECT_EQ(value, 1234);
    EXPECT_TRUE(NumberParser::tryParse(std::string("12345678\0"
                                                   "9",
                                                   10),
                                       value));
    EXPECT_EQ(value, 12345678);
}

TEST(NumberParser, IntegerValueIsStoredOnceTheNumberIsRead)
{
    int value = 99;
    EXPECT_FALSE(NumberParser::tryParse("12x", value));
    // The result alone does not tell whether value was changed: the number is stored before the x
    // is refused.
    EXPECT_EQ(value, 12);

    value = 99;
    EXPECT_FALSE(NumberParser::tryParse("x12", value));
    EXPECT_EQ(value, 99);

    // A number that does not fit is not a number of the type: nothing stored.
    EXPECT_FALSE(NumberParser::tryParse("4294967338", value));
    // 4294967338 is 2^32 + 42, so a parser that dropped the high bits would have stored 42.
    EXPECT_EQ(value, 99);
    unsigned hex = 7;
    EXPECT_FALSE(NumberParser::tryParseHex("12345678901", hex));
    EXPECT_EQ(hex, 7u);
}

TEST(NumberParser, FloatAcceptsWhatClassicStreamExtractionAccepts)
{
    const struct
    {
        std::string text;
        bool valid;
        double value;
    } cases[] = {
        {"1.5", true, 1.5},
        {"-0.25", true, -0.25},
        {"1e3", true, 1000.0},
        {" 2.5", true, 2.5},
        {"+1.5", true, 1.5},
        {".5", true, 0.5},
        {"5.", true, 5.0},
        {"1E-2", true, 0.01},
        {"00012", true, 12.0},
        {"1e0005", true, 1e5},
        {"1.7976931348623157e308", true, 1.7976931348623157e308},
        {"4.9e-324", true, 4.9e-324},
        {"1e-400", true, 0.0},       // below the smallest double: zero
        {"0.00001e-320", true, 0.0}, // the same, written another way
        {"-1e-400", true, -0.0},
        {"1e400", false, 0}, // beyond the largest double
        {"-1e400", false, 0},
        {"1000000e303", false, 0},
        {"1.7976931348623159e308", false, 0},
        {"1.5 ", false, 0},
        {"1,5", false, 0},
        {"abc", false, 0},
        {"", false, 0},
        {"   ", false, 0},
        {".", false, 0},
        {"1e", false, 0},
        {"1e+", false, 0},
        {"e1", false, 0},
        {"+-1", false, 0},
        {"1.2.3", false, 0},
        {"inf", false, 0},
        {"nan", false, 0},
        {"0x10", false, 0},
        {EMBEDDED_NUL, false, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE("text \"" + c.text + "\"");
        // Unlike the integer kinds, a refused text must leave this value as it was, even when it
        // starts with a number, as 1.2.3 does.
        double value = -7.0;
        ASSERT_EQ(NumberParser::tryParseFloat(c.text, value), c.valid);
        if (c.valid)
        {
            EXPECT_EQ(value, c.value);
            // -0.0 compares equal to 0.0, so the sign of a zero needs its own check.
            EXPECT_EQ(std::signbit(value), std::signbit(c.value));
            EXPECT_EQ(NumberParser::parseFloat(c.text), c.value);
        }
        else
        {
            EXPECT_EQ(value, -7.0);
            EXPECT_THROW(NumberParser::parseFloat(c.text), SyntaxException);
        }

        // The same verdict as a classic-locale stream extracting one double
        // and then standing at its end.
        std::istringstream stream(c.text);
        stream.imbue(std::locale::classic());
        double streamValue = 0;
        stream >> streamValue;
        // fail() must be asked before peek(), because peeking at a stream already at its end can
        // itself set the fail bit. For "1.5 " the extraction succeeds, but peek() finds the blank
        // and the text counts as invalid.
        const bool streamValid = !stream.fail() && stream.peek() == std::char_traits<char>::eof();
        EXPECT_EQ(streamValid, c.valid);
        if (streamValid)
        {
            EXPECT_EQ(streamValue, value);
        }
    }
    try
    {
        NumberParser::parseFloat("1,5");
        FAIL();
    }
    catch (const SyntaxException& exc)
    {
        EXPECT_EQ(exc.message(), "Not a valid floating-point number: 1,5");
    }
}

// The fixed texts sit at the edges of exactness. 9007199254740992 is 2^53, and the next integer
// has no double of its own; 1e22 is the largest power of ten a double holds exactly, so 1e23 must
// be rounded.
TEST(NumberParser, FloatMatchesTheFullConversionOnEveryPath)
{
    // Short mantissas with small exponents take the exact one-step path,
    // everything else the full conversion: both must give the correctly
    // rounded double, bit for bit the one std::from_chars gives.
    std::vector<std::string> texts = {
        "9007199254740992",
        "9007199254740993",
        "9007199254740993e-22",
        "900719925474099.3",
        "1e22",
        "1e23",
        "1e-22",
        "1e-23",
        "123456789e22",
        "1234567890123456789",
        "12345678901234567890",
        "0.1",
        "0.30000000000000004",
        "2.2250738585072011e-308",
        "2.2250738585072014e-308",
        "4.9406564584124654e-324",
        "2.4703282292062328e-324",
        "1.7976931348623157e308",
        "0.000000000000000000000000000001",
        "00000000000000000000000001.5",
        "-0",
        "-0.0e5",
        "0e-400",
        "1.00000000000000011102230246251565404236316680908203125", // halfway between two doubles
        "1.00000000000000011102230246251565404236316680908203126"};
    std::mt19937_64 random(20261217);
    for (int i = 0; i < 4000; ++i)
    {
        std::string text = (random() % 2) ? "-" : "";
        const int digits = 1 + int(random() % 24);
        // 0 puts the point before the first digit. When it equals digits the loop never reaches
        // it, and the text has no point.
        const int point = int(random() % (digits + 1));
        for (int d = 0; d < digits; ++d)
        {
            if (d == point)
                text += '.';
            text += char('0' + random() % 10);
        }
        if (random() % 2)
            text += "e" + std::to_string(int(random() % 70) - 35);
        texts.push_back(text);
    }
    // 17 to 19 significant digits with powers of ten near 10^-27 to 10^27,
    // as round trips write them, and texts next to midpoints between two
    // doubles, where the one-step extended path must give way.
    for (int i = 0; i < 4000; ++i)
    {
        char text[48];
        // A 53-bit integer scaled by a power of two from 2^-133 to 2^26. Printing at least 17
        // significant digits is enough to identify the double again.
        const double value = std::ldexp(double(random() >> 11), int(random() % 160) - 133);
        std::snprintf(text, sizeof(text), "%.*g", 17 + int(random() % 3), value);
        texts.push_back(text);
    }
    for (int i = 0; i < 2000; ++i)
    {
        // The midpoint is exact in extended precision; its first 17 to 19
        // digits lie just beside it.
        const double below = std::ldexp(double((random() >> 11) | (1ull << 52)), int(random() % 60) - 82);
        const long double halfway =
            (static_cast<long double>(below) + static_cast<long double>(std::nextafter(below, 2 * below))) /
            2;
        // %e counts the digits after the point, so 16 to 18 here means 17 to 19 significant
        // digits.
        for (int digits = 16; digits <= 18; ++digits)
        {
            char text[48];
            std::snprintf(text, sizeof(text), "%.*Le", digits, halfway);
            texts.push_back(text);
        }
    }
    for (const std::string& text : texts)
    {
        SCOPED_TRACE("text \"" + text + "\"");
        double expected = 0;
        const auto conversion = std::from_chars(text.data(), text.data() + text.size(), expected);
        // Shows that from_chars read the whole text; otherwise expected would belong to a shorter
        // number. This also holds when the result is out of range.
        ASSERT_EQ(conversion.ptr, text.data() + text.size());
        double value = 0;
        // from_chars leaves expected unchanged in this case, so the zero and its sign are checked
        // directly.
        if (conversion.ec == std::errc::result_out_of_range)
        {
            // Only tiny values here: they read as zero.
            ASSERT_TRUE(NumberParser::tryParseFloat(text, value));
            EXPECT_EQ(value, 0.0);
            EXPECT_EQ(std::signbit(value), text[0] == '-');
            continue;
        }
        ASSERT_TRUE(NumberParser::tryParseFloat(text, value));
        // Comparing bytes also tells -0.0 from 0.0, which == would not.
        EXPECT_EQ(std::memcmp(&value, &expected, sizeof(value)), 0) << value << " " << expected;
        // from_chars takes neither leading blanks nor a plus sign, so this form goes to the parser
        // alone. A minus sign is dropped first, because "+-" is refused, and the result is the
        // absolute value.
        ASSERT_TRUE(NumberParser::tryParseFloat(" +" + (text[0] == '-' ? text.substr(1) : text), value));
        EXPECT_EQ(value, std::fabs(expected));
    }
}

TEST(NumberParser, FloatIgnoresTheProcessLocale)
{
    DecimalCommaLocale locale;
    if (!locale.active())
        GTEST_SKIP() << locale.reason();
    // A conversion that followed the locale would stop at the point and read 1.
    EXPECT_EQ(NumberParser::parseFloat("1.5"), 1.5);
    double value = 0;
    // The comma stays refused even where it is the decimal sign of the active locale.
    EXPECT_FALSE(NumberParser::tryParseFloat("1,5", value));
    EXPECT_EQ(NumberParser::parse("-42"), -42);
}
