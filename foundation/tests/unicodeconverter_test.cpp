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
