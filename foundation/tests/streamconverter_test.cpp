/*
 * Runs text through the converting streams, reading from one encoding and writing to another, and
 * compares both the bytes and the number of errors. A table of valid text goes through both
 * directions, which must agree. Invalid input is where they differ: reading puts in the default
 * character and goes on, while writing drops the sequence and fails the stream.
 */
#include "kivo/asciiencoding.h"
#include "kivo/latin1encoding.h"
#include "kivo/streamconverter.h"
#include "kivo/utf16encoding.h"
#include "kivo/utf8encoding.h"

#include <gtest/gtest.h>

#include <iterator>
#include <sstream>

using namespace Kivo;

namespace
{

struct Result
{
    std::string text;
    int errors;
};

Result readThrough(const std::string& input, const TextEncoding& from, const TextEncoding& to)
{
    std::istringstream istr(input);
    InputStreamConverter converter(istr, from, to, '?');
    // The iterators take the bytes straight from the buffer, so white space is kept. The extra
    // parentheses keep this line from being parsed as a function declaration.
    std::string text((std::istreambuf_iterator<char>(converter)), std::istreambuf_iterator<char>());
    // The error count is complete only now, after the whole input has been read.
    return {text, converter.errors()};
}

// Writes one character at a time, so sequences arrive split across writes.
Result writeThrough(const std::string& input, const TextEncoding& from, const TextEncoding& to,
                    bool* pGood = nullptr)
{
    // The text is taken from here without a flush of the converter, so a finished character must
    // reach the target at once.
    std::ostringstream ostr;
    OutputStreamConverter converter(ostr, from, to, '?');
    for (char c : input)
        converter.put(c);
    if (pGood)
        *pGood = converter.good();
    return {ostr.str(), converter.errors()};
}

} // namespace

TEST(StreamConverterTest, ConvertsInBothDirections)
{
    UTF8Encoding utf8;
    Latin1Encoding latin1;
    ASCIIEncoding ascii;
    UTF16Encoding big(UTF16Encoding::BYTE_ORDER_BIG);
    struct Case
    {
        const char* what;
        const TextEncoding& from;
        const TextEncoding& to;
        std::string input;
        std::string output;
        int errors;
    };
    // A valid character that the target cannot express becomes '?' without counting as an error,
    // as with the euro sign in ASCII. The UTF-16 strings need an explicit length because they
    // contain zero bytes.
    const Case cases[] = {
        {"Latin-1 to UTF-8", latin1, utf8, "a\xE9z", "a\xC3\xA9z", 0},
        {"UTF-8 to Latin-1", utf8, latin1, "a\xC3\xA9z", "a\xE9z", 0},
        {"unencodable becomes the default", utf8, ascii, "\xE2\x82\xAC!", "?!", 0},
        {"UTF-8 to UTF-16 with a pair", utf8, big, "A\xF0\x9F\x98\x80",
         std::string("\x00\x41\xD8\x3D\xDE\x00", 6), 0},
        {"UTF-16 to UTF-8 with a pair", big, utf8, std::string("\x00\x41\xD8\x3D\xDE\x00", 6),
         "A\xF0\x9F\x98\x80", 0},
        {"byte 255 survives as a character", latin1, utf8, "\xFF", "\xC3\xBF", 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Result in = readThrough(c.input, c.from, c.to);
        EXPECT_EQ(in.text, c.output);
        EXPECT_EQ(in.errors, c.errors);
        bool good = false;
        Result out = writeThrough(c.input, c.from, c.to, &good);
        EXPECT_EQ(out.text, c.output);
        EXPECT_EQ(out.errors, c.errors);
        EXPECT_TRUE(good);
    }
}

TEST(StreamConverterTest, InvalidInput)
{
    UTF8Encoding utf8;
    Latin1Encoding latin1;
    struct Case
    {
        const char* what;
        std::string input;
        std::string read; // what an input converter delivers
        int errors;
    };
    // One error stands for one rejected sequence, not one byte: the three bytes of the surrogate
    // form give a single '?', while two stray continuation bytes give two.
    const Case cases[] = {
        {"byte 255",
         "a\xFF"
         "b",
         "a?b", 1},
        {"surrogate form", "\xED\xA0\x80z", "?z", 1},
        {"truncated at the end", "a\xE2\x82", "a?", 1},
        {"two bad bytes", "\x80\x80", "??", 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Result in = readThrough(c.input, utf8, latin1);
        EXPECT_EQ(in.text, c.read);
        EXPECT_EQ(in.errors, c.errors);
    }
    // On output an invalid sequence is lost and fails the stream.
    bool good = true;
    // 'a' has been passed on before the bad byte arrives, so it stays in the output.
    Result out = writeThrough("a\xFF", utf8, latin1, &good);
    EXPECT_EQ(out.text, "a");
    EXPECT_EQ(out.errors, 1);
    EXPECT_FALSE(good);
}
