/*
 * Checks conversion between UTF-8 and UTF-16, with each UTF-16 unit held in a wchar_t. Most
 * outputs start as "old", so a conversion that appended instead of replacing would show. Malformed
 * text does not throw but yields a replacement, whose value depends on the direction and the
 * overload; a null source for toUTF16 does throw.
 */
#include "kivo/exception.h"
#include "kivo/unicodeconverter.h"

#include <gtest/gtest.h>

using namespace Kivo;

TEST(UnicodeConverterTest, ToUTF16)
{
    struct Case
    {
        const char* what;
        std::string utf8;
        std::wstring fromString;
        std::wstring fromPointer;
    };
    // For bad input the string overload writes 0xFFFF and the pointer overload 0xFFFD; a cut-off
    // sequence of two bytes gives one replacement. The first pair comes from 0x1F600 - 0x10000 =
    // 0xF600: its upper bits 0x3D give 0xD83D and its lower ten, 0x200, give 0xDE00.
    const Case cases[] = {
        {"empty", "", L"", L""},
        {"surrogate pair", "\xF0\x9F\x98\x80", {0xD83D, 0xDE00}, {0xD83D, 0xDE00}},
        {"invalid byte", "\x41\xFF\x42", {0x41, 0xFFFF, 0x42}, {0x41, 0xFFFD, 0x42}},
        {"truncated at the end", "\x41\xE2\x82", {0x41, 0xFFFF}, {0x41, 0xFFFD}},
        {"BMP", "\xC3\xA9\xE2\x82\xAC", {0xE9, 0x20AC}, {0xE9, 0x20AC}},
        {"largest", "\xF4\x8F\xBF\xBF", {0xDBFF, 0xDFFF}, {0xDBFF, 0xDFFF}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::wstring out = L"old";
        UnicodeConverter::toUTF16(c.utf8, out);
        EXPECT_EQ(out, c.fromString);
        out = L"old";
        UnicodeConverter::toUTF16(c.utf8.data(), static_cast<int>(c.utf8.size()), out);
        EXPECT_EQ(out, c.fromPointer);
    }
    std::wstring out;
    UnicodeConverter::toUTF16("A\xC3\xA9", out);
    EXPECT_EQ(out, (std::wstring{0x41, 0xE9}));
    EXPECT_THROW(UnicodeConverter::toUTF16(static_cast<const char*>(nullptr), out), NullPointerException);
}

TEST(UnicodeConverterTest, ToUTF8)
{
    struct Case
    {
        const char* what;
        std::wstring utf16;
        std::string expected;
    };
    // A high surrogate uses up the unit after it even when that is no low surrogate, so {0xD800,
    // 0x41} gives one "?" and no "A". The last row needs a wchar_t wider than 16 bits.
    const Case cases[] = {
        {"empty", L"", ""},
        {"pair", {0xD83D, 0xDE00}, "\xF0\x9F\x98\x80"},
        {"BMP", {0x41, 0xE9, 0x20AC}, "A\xC3\xA9\xE2\x82\xAC"},
        {"lone high surrogate at the end", {0xD800}, "?"},
        {"high surrogate takes the next unit", {0xD800, 0x41}, "?"},
        {"lone low surrogate", {0x41, 0xDC00, 0x42}, "A?B"},
        {"no UTF-16 unit", {0x41, 0x1F600}, "A?"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::string out = "old";
        UnicodeConverter::toUTF8(c.utf16, out);
        EXPECT_EQ(out, c.expected);
    }
    std::string out = "old";
    const wchar_t zeroTerminated[] = {0x41, 0xD83D, 0xDE00, 0};
    UnicodeConverter::toUTF8(zeroTerminated, out);
    EXPECT_EQ(out, "A\xF0\x9F\x98\x80");
}

TEST(UnicodeConverterTest, ToUTF8KeepsEachPieceAtEveryPlaceInARunOfASCII)
{
    // Runs of ASCII are taken several units at a time: each piece, at each
    // place of a run long enough for several groups, gives its own bytes.
    struct Piece
    {
        std::wstring utf16;
        std::string utf8;
    };
    // Where wchar_t is signed, the negative values would pass a test for being below 0x80, yet
    // they must not be taken as ASCII. The zero is built with a length, as a "\0" literal would
    // convert to an empty string, and "A" stands apart because \xA9A would be read as one escape.
    const Piece pieces[] = {
        {{0x7F}, "\x7F"},
        {{0x80}, "\xC2\x80"},
        {{0xE9, 0x41},
         "\xC3\xA9"
         "A"},
        {{0xD83D, 0xDE00}, "\xF0\x9F\x98\x80"},
        {{0xDC00}, "?"},
        {{0xD800, 0x41}, "?"},
        {{0x1F600}, "?"},
        {{static_cast<wchar_t>(-1)}, "?"},
        {{static_cast<wchar_t>(-0x7F)}, "?"},
        {{0}, std::string(1, '\0')},
    };
    const std::wstring run = L"abcdefghijklmnopqrstuvwxyz0123456789";
    const std::string narrow = "abcdefghijklmnopqrstuvwxyz0123456789";
    for (const Piece& piece : pieces)
    {
        // Includes i == run.size(), the piece after the last character: 37 places for 36
        // characters.
        for (std::size_t i = 0; i <= run.size(); ++i)
        {
            std::string out = "old";
            UnicodeConverter::toUTF8(run.substr(0, i) + piece.utf16 + run.substr(i), out);
            EXPECT_EQ(out, narrow.substr(0, i) + piece.utf8 + narrow.substr(i)) << i;
        }
    }
    // Longer than the converter's block.
    const std::wstring longRun(10000, L'x');
    std::string out;
    UnicodeConverter::toUTF8(longRun + wchar_t(0xE9) + longRun, out);
    EXPECT_EQ(out, std::string(10000, 'x') + "\xC3\xA9" + std::string(10000, 'x'));
}
