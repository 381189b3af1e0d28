/*
 * Pins down how format expands a format string over a list of typed values. Most tests are tables
 * of rows that expectExpansions runs one by one, each into an empty string. The rest cover the
 * exception for a bad index, the overloads that return or append, and independence from the
 * process locale. Value types matter throughout: a specifier that does not fit the stored type
 * yields the text [ERRFMT] instead of a conversion.
 */
#include "kivo/format.h"

#include "decimalcommalocale.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Kivo;

namespace {

struct Case
{
    const char* fmt;
    // The literal's type is part of the test: 42, 42u and 42L are stored as three different types,
    // and "%d" accepts just the first.
    std::vector<Any> values;
    std::string expected;
};

void expectExpansions(const std::vector<Case>& cases)
{
    for (const Case& c : cases)
    {
        // Failures are reported from the shared comparison below, so the trace adds the format
        // string that tells which row failed.
        SCOPED_TRACE(c.fmt);
        std::string result;
        format(result, c.fmt, c.values);
        EXPECT_EQ(result, c.expected);
    }
}

// A std::string object, so that the values hold that type and not a character pointer.
const std::string ABC = "abc";

} // namespace

// Modifiers select an exact type and nothing is widened: "%d" wants int, "%x" wants unsigned int,
// and h, l and L select the short, long and 64-bit types. A '?' lifts the check, so 255 fails with
// "%x" but gives "ff" with "%?x". "%z" is a complete conversion for std::size_t and takes no
// letter after it. Padding goes on the side opposite the alignment, so "%-05d" turns 42 into
// "42000".
TEST(Format, IntegersFlagsAndWidths)
{
    expectExpansions({
        {"%d", {42}, "42"},
        {"%i", {42}, "42"},
        {"%5d", {42}, "   42"},
        {"%-5d|", {42}, "42   |"},
        {"%05d", {42}, "00042"},
        {"%05d", {-42}, "00-42"}, // '0' changes only the fill character
        {"%-05d|", {42}, "42000|"},
        {"%+d", {42}, "+42"},
        {"%x", {255u}, "ff"},
        {"%X", {255u}, "FF"},
        {"%#x", {255u}, "0xff"},
        {"%#X", {255u}, "0XFF"},
        {"%o", {255u}, "377"},
        {"%u", {4294967295u}, "4294967295"},
        {"%x", {255}, "[ERRFMT]"},
        {"%?x", {255}, "ff"},
        {"%d", {42L}, "[ERRFMT]"},
        {"%d", {42u}, "[ERRFMT]"},
        {"%d", {short(42)}, "[ERRFMT]"},
        {"%d", {Int64(42)}, "[ERRFMT]"},
        {"%ld", {42L}, "42"},
        {"%hd", {short(-42)}, "-42"},
        {"%Ld", {Int64(-9000000000LL)}, "-9000000000"},
        {"%lu", {42UL}, "42"},
        {"%hu", {(unsigned short)65535}, "65535"},
        {"%04hx", {(unsigned short)0xAB}, "00ab"},
        {"%08x", {0xBEEFu}, "0000beef"},
        {"%LX", {UInt64(0xFFFFFFFFFFULL)}, "FFFFFFFFFF"},
        {"%z", {std::size_t(12)}, "12"},
        {"%z", {12u}, "[ERRFMT]"},
    });
}

// With '?' the stored type decides the sign, so the largest UInt64 prints in full under "%?d"
// instead of as -1. Characters and booleans count as integers. A string, a double or an empty Any
// gives no text at all here, where the strict form gives [ERRFMT].
TEST(Format, AnyIntegerModifier)
{
    expectExpansions({
        {"%?d", {'A'}, "65"},
        {"%?d", {(signed char)-1}, "-1"},
        {"%?d", {(unsigned char)200}, "200"},
        {"%?d", {(unsigned short)7}, "7"},
        {"%?d", {-7L}, "-7"},
        {"%?u", {9UL}, "9"},
        {"%?d", {Int64(-5)}, "-5"},
        {"%?d", {UInt64(18446744073709551615ULL)}, "18446744073709551615"},
        {"%?d", {true}, "1"},
        {"%?d", {ABC}, ""},
        {"%?d", {Any()}, ""},
        {"%?d|", {1.5}, "|"},
        {"bytes %?d-%?d/%?d", {0, UInt64(99), 100L}, "bytes 0-99/100"},
    });
}

// Plain "%f" takes double, h takes float and L takes long double; "%lf" is a mismatch, unlike in
// printf. A bare point means precision 0, so 1.5 becomes "2", and '#' keeps the point as "2.".
TEST(Format, FloatingPoint)
{
    expectExpansions({
        {"%f", {1.5}, "1.500000"},
        {"%.2f", {1.5}, "1.50"},
        {"%.f", {1.5}, "2"},
        {"%#.f", {1.5}, "2."},
        {"%8.3f", {-1.5}, "  -1.500"},
        {"%e", {1500.0}, "1.500000e+03"},
        {"%.1E", {1500.0}, "1.5E+03"},
        {"%f", {1.5f}, "[ERRFMT]"},
        {"%hf", {1.5f}, "1.500000"},
        {"%lf", {1.5}, "[ERRFMT]"},
        {"%Lf", {1.5L}, "1.500000"},
        {"%?f", {1.5}, "1.500000"},
    });
}

// Precision does not shorten strings: "%.1s" still gives "abc". The error text obeys width and
// alignment like a value; it has eight characters, so "%10s" puts two spaces before it.
TEST(Format, StringsCharactersAndBooleans)
{
    expectExpansions({
        {"%s", {ABC}, "abc"},
        {"%5s", {ABC}, "  abc"},
        {"%-5s|", {ABC}, "abc  |"},
        {"%.1s", {ABC}, "abc"},
        {"%s", {42}, "[ERRFMT]"},
        {"%10s", {42}, "  [ERRFMT]"},
        {"%-10s|", {42}, "[ERRFMT]  |"},
        {"%b", {true}, "1"},
        {"%b", {false}, "0"},
        {"%c", {'A'}, "A"},
        {"%3c", {'A'}, "  A"},
        {"%c", {65}, "[ERRFMT]"},
        {"%d", {Any()}, "[ERRFMT]"},
        {"%s", {Any()}, "[ERRFMT]"},
    });
}

// Once the values run out, a percent sign is dropped and what follows is copied, so "%d%d" with 7
// gives "7d". An index picks a value without using it up: "%[0]s%[0]s%s" prints one value three
// times. An empty index counts as 0, and the closing bracket may be absent. A specifier cut off by
// the end of the string gives nothing.
TEST(Format, ValuesAndPercentSigns)
{
    expectExpansions({
        {"%%", {}, "%"},
        {"%%", {1}, "%"},
        {"%5%", {1}, "    %"},
        {"%y", {1}, "y"},
        {"%y%d", {1}, "y1"}, // an unknown conversion consumes no value
        {"%d%d", {7}, "7d"},
        {"%d %s", {1, 2}, "1 [ERRFMT]"}, // a mismatched value is consumed
        {"%d", {1, 2, 3}, "1"},
        {"100%", {1}, "100"},
        {"100%", {}, "100"},
        {"%5", {1}, ""},
        {"no specs", {1, 2}, "no specs"},
        {"", {1}, ""},
        {"%[1]s-%[0]s", {std::string("a"), std::string("b")}, "b-a"},
        {"%[1]s %s", {std::string("a"), std::string("b")}, "b a"},
        {"%s %[0]s", {std::string("a")}, "a [0]s"},
        {"%[0]s%[0]s%s", {std::string("a")}, "aaa"},
        {"%[1d", {1, 2}, "2"},
        {"%[]d", {5, 6}, "5"},
        {"%[1]05d", {1, 2}, "00002"},
    });
}

TEST(Format, IndexOutOfRangeThrowsAfterAppendingWhatCameBefore)
{
    std::string result = "pre:";
    try
    {
        // Two values allow the indexes 0 and 1, so 2 is the first one out of range. The text
        // appended up to there stays in the result; there is no rollback.
        format(result, "a%db%[2]d", std::vector<Any>{1, 2});
        FAIL();
    }
    catch (const InvalidArgumentException& exc)
    {
        EXPECT_EQ(exc.message(), "format argument index out of range: a%db%[2]d");
    }
    EXPECT_EQ(result, "pre:a1b");
    // This index is too large for 64 bits and must be rejected, not wrapped round to a valid one.
    EXPECT_THROW((void)format("%[99999999999999999999]d", 1), InvalidArgumentException);
}

TEST(Format, ReturningAndAppendingForms)
{
    EXPECT_EQ(format("%d", 1), "1");
    EXPECT_EQ(format("%d%d", 1, 2), "12");
    EXPECT_EQ(format("%d%d%d", 1, 2, 3), "123");
    EXPECT_EQ(format("%d%d%d%d", 1, 2, 3, 4), "1234");
    EXPECT_EQ(format("%d%d%d%d%d", 1, 2, 3, 4, 5), "12345");
    EXPECT_EQ(format("%d%d%d%d%d%d", 1, 2, 3, 4, 5, 6), "123456");
    EXPECT_EQ(format("Unsubscribe (SID: %s) failed: %d %s", std::string("uuid:1"), 412, std::string("Gone")),
              "Unsubscribe (SID: uuid:1) failed: 412 Gone");

    std::string result = ">";
    format(result, "%d", 1);
    format(result, "%d", 1, 2);
    format(result, "%d", 1, 2, 3);
    format(result, "%d", 1, 2, 3, 4);
    format(result, "%d", 1, 2, 3, 4, 5);
    // The five calls above each append a single 1 and ignore their surplus values; the descending
    // values here would expose a swapped argument.
    format(result, "%d%d%d%d%d%d", 6, 5, 4, 3, 2, 1);
    EXPECT_EQ(result, ">11111654321");
}

TEST(Format, NumbersIgnoreTheProcessLocale)
{
    DecimalCommaLocale locale;
    if (!locale.active())
        GTEST_SKIP() << locale.reason();
    // Expects a decimal point and no digit grouping, for int as well as for long through '?'.
    EXPECT_EQ(format("%.2f %d %?d", 1.5, 1234567, 1234567L), "1.50 1234567 1234567");
}
