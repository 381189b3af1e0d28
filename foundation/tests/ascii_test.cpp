/*
 * Compares the ASCII character classes and case mappings with the C library's for the codes 0 to
 * 127, and checks that values outside that range have neither. A second test covers combined masks
 * and single characters.
 */
#include "kivo/ascii.h"

#include <gtest/gtest.h>

#include <cctype>
#include <clocale>

using namespace Kivo;

TEST(Ascii, ClassesEqualTheCLocaleForAsciiAndAreEmptyAbove)
{
    // The C functions depend on the locale, so the comparison holds only while the program is in
    // the "C" locale.
    ASSERT_STREQ(std::setlocale(LC_CTYPE, nullptr), "C");
    const struct
    {
        int property;
        int (*classify)(int);
    } classes[] = {
        {Ascii::CHAR_CONTROL, &iscntrl}, {Ascii::CHAR_SPACE, &isspace},     {Ascii::CHAR_PUNCT, &ispunct},
        {Ascii::CHAR_DIGIT, &isdigit},   {Ascii::CHAR_HEXDIGIT, &isxdigit}, {Ascii::CHAR_ALPHA, &isalpha},
        {Ascii::CHAR_LOWER, &islower},   {Ascii::CHAR_UPPER, &isupper},     {Ascii::CHAR_GRAPH, &isgraph},
        {Ascii::CHAR_PRINT, &isprint},
    };
    for (int ch = 0; ch < 128; ++ch)
    {
        SCOPED_TRACE(ch);
        EXPECT_TRUE(Ascii::isAscii(ch));
        // The C functions report a match as some nonzero value, hence the comparison with 0 before
        // the two sides are compared.
        for (const auto& c : classes)
            EXPECT_EQ(Ascii::hasProperties(ch, c.property), c.classify(ch) != 0) << c.property;
        EXPECT_EQ(Ascii::isAlphaNumeric(ch), isalnum(ch) != 0);
        EXPECT_EQ(Ascii::toLower(ch), tolower(ch));
        EXPECT_EQ(Ascii::toUpper(ch), toupper(ch));
    }
    // Bytes 0x80-0xFF arrive as int values 128-255 or, through a signed char,
    // as negative values; neither has a class or a case mapping.
    for (int byte = 128; byte < 256; ++byte)
    {
        // Byte 0xA0, for example, is tested as 160 and as -96.
        const int asChar = static_cast<signed char>(byte);
        for (int ch : {byte, asChar})
        {
            SCOPED_TRACE(ch);
            EXPECT_FALSE(Ascii::isAscii(ch));
            EXPECT_EQ(Ascii::properties(ch), 0);
            EXPECT_EQ(Ascii::toLower(ch), ch);
            EXPECT_EQ(Ascii::toUpper(ch), ch);
        }
    }
    EXPECT_EQ(Ascii::properties(-1), 0);
}

TEST(Ascii, PropertyMasks)
{
    EXPECT_EQ(Ascii::properties('a'), 0x370);
    EXPECT_EQ(Ascii::properties(' '), 0x202);
    // hasProperties() wants all bits of the mask, hasAnyProperty() just one: 'a' is a letter but
    // not upper case.
    EXPECT_FALSE(Ascii::hasProperties('a', Ascii::CHAR_ALPHA | Ascii::CHAR_UPPER));
    EXPECT_TRUE(Ascii::hasAnyProperty('a', Ascii::CHAR_ALPHA | Ascii::CHAR_UPPER));
    EXPECT_TRUE(Ascii::isPunct('_'));
    EXPECT_TRUE(Ascii::isSpace('\v'));
    EXPECT_FALSE(Ascii::isSpace(static_cast<char>(0xA0)));
}
