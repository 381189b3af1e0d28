/*
 * Checks free string functions by tables and single calls: comparison without regard to ASCII
 * case, case folding, trimming and replacement. Copying and in-place variants run on the same
 * inputs and must agree; the table loops give each in-place call a fresh copy, since it changes
 * its argument. Bytes above 127 appear among the inputs because they must be neither folded nor
 * trimmed.
 */
#include "kivo/exception.h"
#include "kivo/stringfunctions.h"

#include <gtest/gtest.h>

#include <string>

using namespace Kivo;

TEST(StringFunctions, IcompareOrdersByFoldedSignedCharacters)
{
    // Expected results are exactly -1, 0 or 1, not just a sign. Characters compare as signed
    // values, so 0xE9 counts as -23 and sorts before a, which is 97.
    const struct
    {
        std::string a;
        std::string b;
        int expected;
    } cases[] = {
        {"Content-Length", "content-length", 0},
        {"abc", "ABD", -1},
        {"abc", "ab", 1},
        {"", "", 0},
        {"ab", "abc", -1},
        {"", "a", -1},
        {"[", "a", -1}, // '[' (0x5B) sorts before 'a', though after 'A'
        {"x\xE9y", "xay", -1},
        {"\xC9", "\xE9", -1}, // no case folding beyond ASCII
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.a + " <> " + c.b);
        EXPECT_EQ(icompare(c.a, c.b), c.expected);
        EXPECT_EQ(icompare(c.a, c.b.c_str()), c.expected);
        // Swapping the operands has to negate the result.
        EXPECT_EQ(icompare(c.b, c.a), -c.expected);
        EXPECT_EQ(icompare(c.a, 0, c.a.size(), c.b.begin(), c.b.end()), c.expected);
    }
}

TEST(StringFunctions, IcompareRangesAreClamped)
{
    const std::string s = "Content-Type";
    EXPECT_EQ(icompare(s, 8, 4, "type"), 0);
    // The type starts at index 8 of 12 characters, so a count of 100 is cut to 4; a start of 100,
    // as used below, gives an empty range.
    EXPECT_EQ(icompare(s, 8, 100, "TYPE"), 0);
    EXPECT_EQ(icompare(s, 8, 3, "type"), -1);
    EXPECT_EQ(icompare(s, 100, 5, ""), 0);
    EXPECT_EQ(icompare(s, 100, 5, "a"), -1);
    EXPECT_EQ(icompare(s, 7, std::string("content")), 0);
    // The second range is clamped too: from index 1, ten characters of xTYPE leave TYPE.
    EXPECT_EQ(icompare(s, 8, 4, std::string("xTYPE"), 1, 10), 0);
    EXPECT_EQ(icompare(s, 0, 7, std::string("CONTENTS"), 0, 7), 0);
    EXPECT_EQ(icompare(s, 8, 4, std::string("types")), -1);
    EXPECT_THROW(icompare(s, nullptr), NullPointerException);
}

TEST(StringFunctions, CaseFolding)
{
    const std::string mixed = "MiXeD-09 \xE9\xC9";
    EXPECT_EQ(toLower(mixed), "mixed-09 \xE9\xC9");
    EXPECT_EQ(toUpper(mixed), "MIXED-09 \xE9\xC9");
    std::string s = mixed;
    EXPECT_EQ(&toLowerInPlace(s), &s);
    EXPECT_EQ(s, lowered(mixed));
    lower(s);
    toUpperInPlace(s);
    EXPECT_EQ(s, toUpper(mixed));
}

TEST(StringFunctions, Trimming)
{
    const struct
    {
        std::string text;
        std::string trimmed;
        std::string rightTrimmed;
    } cases[] = {
        {"  a b \t", "a b", "  a b"},
        {"   ", "", ""},
        {"", "", ""},
        {" a ", "a", " a"},
        {"\r\n\v\fx", "x", "\r\n\v\fx"},
        {"x\xA0", "x\xA0", "x\xA0"},
        {"abc", "abc", "abc"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE("\"" + c.text + "\"");
        EXPECT_EQ(trim(c.text), c.trimmed);
        EXPECT_EQ(stripped(c.text), c.trimmed);
        EXPECT_EQ(stripWhiteSpace(c.text), c.trimmed);
        std::string inPlace = c.text;
        EXPECT_EQ(trimInPlace(inPlace), c.trimmed);
        std::string right = c.text;
        EXPECT_EQ(stripEnd(right), c.rightTrimmed);
        right = c.text;
        EXPECT_EQ(trimRightInPlace(right), c.rightTrimmed);
    }
}

TEST(StringFunctions, ReplacementScansLeftToRightWithoutOverlap)
{
    // In aaa the match at index 0 becomes b and the search goes on behind it, where a single a is
    // left, so the result is ba. With start 4 the separator at index 2 is passed over; a start
    // beyond the end changes nothing.
    const struct
    {
        std::string text;
        const char* from;
        const char* to;
        std::string::size_type start;
        std::string expected;
    } cases[] = {
        {"ns::type::name", "::", "_", 0, "ns_type_name"},
        {"ns::type::name", "::", "_", 4, "ns::type_name"},
        {"aaa", "aa", "b", 0, "ba"},
        {"aXa", "a", "aa", 0, "aaXaa"}, // inserted text is not searched again
        {"abc", "x", "y", 0, "abc"},
        {"abc", "b", "", 0, "ac"},
        {"abc", "a", "z", 10, "abc"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(replaced(c.text, c.from, c.to, c.start), c.expected);
        std::string s = c.text;
        EXPECT_EQ(replace(s, c.from, c.to, c.start), c.expected);
        s = c.text;
        EXPECT_EQ(replaceInPlace(s, c.from, c.to, c.start), c.expected);
    }
    std::string s = "abc";
    // An empty search string would match at every position; it is refused before the text is
    // touched.
    EXPECT_THROW(replaceInPlace(s, "", "x"), AssertionViolationException);
    EXPECT_EQ(s, "abc");
    EXPECT_EQ(cat(std::string("ab"), std::string("cd")), "abcd");
}
