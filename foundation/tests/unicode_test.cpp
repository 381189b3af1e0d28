/*
 * Checks character data at chosen code points, with one table for case mappings and one for
 * properties. Many rows sit where a shortcut would go wrong: letters whose case pair lies far
 * away, characters without a pair, and values at or past the ends of the code point range. Values
 * outside 0 to 0x10FFFF are accepted and behave as code point 0.
 */
#include "kivo/unicode.h"

#include <gtest/gtest.h>

using namespace Kivo;

TEST(UnicodeTest, SimpleCaseMapping)
{
    struct Case
    {
        int ch;
        int lower;
        int upper;
    };
    // Mapping one way and back need not return the start: 0x3C2 goes up to 0x3A3, which goes down
    // to 0x3C3. 0xFF maps up to 0x178, beyond the one-byte range, while 0xDF has no single upper
    // case character here and stays itself.
    const Case cases[] = {
        {'A', 'a', 'A'},
        {'z', 'z', 'Z'},
        {'1', '1', '1'},
        {0xC9, 0xE9, 0xC9},
        {0xFF, 0xFF, 0x178},
        {0x178, 0xFF, 0x178},
        {0xDF, 0xDF, 0xDF},
        {0xD7, 0xD7, 0xD7},
        {0x100, 0x101, 0x100},
        {0x101, 0x101, 0x100},
        {0x130, 0x69, 0x130},
        {0x131, 0x131, 0x49},
        {0x3A3, 0x3C3, 0x3A3},
        {0x3C2, 0x3C2, 0x3A3},
        {0x410, 0x430, 0x410},
        {0x451, 0x451, 0x401},
        {0x1F80, 0x1F80, 0x1F88},
        {0x1F88, 0x1F80, 0x1F88},
        {0x10400, 0x10428, 0x10400},
        {0x4E2D, 0x4E2D, 0x4E2D},
        {-1, 0, 0},
        {0x110000, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.ch);
        EXPECT_EQ(Unicode::toLower(c.ch), c.lower);
        EXPECT_EQ(Unicode::toUpper(c.ch), c.upper);
    }
    // A character that maps to itself is not thereby of that case: '1' is its own upper case, yet
    // isUpper is false for it.
    EXPECT_TRUE(Unicode::isUpper(0xC9));
    EXPECT_FALSE(Unicode::isLower(0xC9));
    EXPECT_TRUE(Unicode::isLower(0x3C2));
    EXPECT_FALSE(Unicode::isUpper('1'));
    EXPECT_FALSE(Unicode::isLower(0x1F88)); // title case
}

TEST(UnicodeTest, Properties)
{
    struct Case
    {
        int ch;
        Unicode::CharacterCategory category;
        Unicode::CharacterType type;
        Unicode::Script script;
    };
    // The type is a finer division of the category. 0xD800 and 0x10FFFF lie inside the range and
    // get answers of their own, surrogate and unassigned, unlike 0x110000.
    const Case cases[] = {
        {0, Unicode::UCP_OTHER, Unicode::UCP_CONTROL, Unicode::UCP_COMMON},
        {'a', Unicode::UCP_LETTER, Unicode::UCP_LOWER_CASE_LETTER, Unicode::UCP_LATIN},
        {'7', Unicode::UCP_NUMBER, Unicode::UCP_DECIMAL_NUMBER, Unicode::UCP_COMMON},
        {' ', Unicode::UCP_SEPARATOR, Unicode::UCP_SPACE_SEPARATOR, Unicode::UCP_COMMON},
        {'(', Unicode::UCP_PUNCTUATION, Unicode::UCP_OPEN_PUNCTUATION, Unicode::UCP_COMMON},
        {0x20AC, Unicode::UCP_SYMBOL, Unicode::UCP_CURRENCY_SYMBOL, Unicode::UCP_COMMON},
        {0x301, Unicode::UCP_MARK, Unicode::UCP_NON_SPACING_MARK, Unicode::UCP_INHERITED},
        {0x3A9, Unicode::UCP_LETTER, Unicode::UCP_UPPER_CASE_LETTER, Unicode::UCP_GREEK},
        {0x416, Unicode::UCP_LETTER, Unicode::UCP_UPPER_CASE_LETTER, Unicode::UCP_CYRILLIC},
        {0x5D0, Unicode::UCP_LETTER, Unicode::UCP_OTHER_LETTER, Unicode::UCP_HEBREW},
        {0x4E2D, Unicode::UCP_LETTER, Unicode::UCP_OTHER_LETTER, Unicode::UCP_HAN},
        {0x3042, Unicode::UCP_LETTER, Unicode::UCP_OTHER_LETTER, Unicode::UCP_HIRAGANA},
        {0xD800, Unicode::UCP_OTHER, Unicode::UCP_SURROGATE, Unicode::UCP_UNKNOWN},
        {0xE000, Unicode::UCP_OTHER, Unicode::UCP_PRIVATE_USE, Unicode::UCP_UNKNOWN},
        {0x10FFFF, Unicode::UCP_OTHER, Unicode::UCP_UNASSIGNED, Unicode::UCP_UNKNOWN},
        {0x1F600, Unicode::UCP_SYMBOL, Unicode::UCP_OTHER_SYMBOL, Unicode::UCP_COMMON},
        {0x2028, Unicode::UCP_SEPARATOR, Unicode::UCP_LINE_SEPARATOR, Unicode::UCP_COMMON},
        {0x110000, Unicode::UCP_OTHER, Unicode::UCP_CONTROL, Unicode::UCP_COMMON}, // treated as 0
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.ch);
        Unicode::CharacterProperties props;
        Unicode::properties(c.ch, props);
        EXPECT_EQ(props.category, c.category);
        EXPECT_EQ(props.type, c.type);
        EXPECT_EQ(props.script, c.script);
    }
}
