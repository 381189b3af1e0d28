/*
 * Checks decoding and transcoding of text, malformed input included. For an invalid UTF-8 sequence
 * the iterator yields -1 and skips the bytes that the first byte claims, as far as the text
 * reaches; the converter puts a replacement there and counts an error. The later tests convert the
 * same inputs twice, with the library's encoding classes and with subclasses that add no
 * behaviour, and require equal text and equal error counts.
 */
#include "kivo/asciiencoding.h"
#include "kivo/exception.h"
#include "kivo/latin1encoding.h"
#include "kivo/textconverter.h"
#include "kivo/textiterator.h"
#include "kivo/unicodeconverter.h"
#include "kivo/utf16encoding.h"
#include "kivo/utf8encoding.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Kivo;

namespace
{

// Decodes the whole text into code points, with -1 for each invalid sequence. The end iterator is
// made from the same string, without an encoding, and serves for comparison only.
std::vector<int> codePoints(const std::string& text, const TextEncoding& enc)
{
    std::vector<int> result;
    TextIterator end(text);
    for (TextIterator it(text, enc); it != end; ++it)
    {
        result.push_back(*it);
        // Each step uses at least one byte, so there can be no more code points than bytes.
        if (result.size() > text.size())
            break; // an iterator that does not advance
    }
    return result;
}

// A transform for the converter that folds ASCII letters only: a, which is 97, becomes 65, and
// 0xE9 stays as it is.
int upper(int ch)
{
    return ch >= 'a' && ch <= 'z' ? ch - 32 : ch;
}

} // namespace

TEST(TextIteratorTest, InvalidSequencesAreSkippedAsTheByteMapClaims)
{
    UTF8Encoding utf8;
    struct Case
    {
        const char* what;
        std::string text;
        std::vector<int> expected;
    };
    // 0xE2 opens a three-byte sequence, so in E2 41 41 42 it takes both 41 bytes with it: one -1,
    // then 42. The literal with 0x80 is split in two because the hex escape would otherwise
    // swallow the A as another digit.
    const Case cases[] = {
        {"empty", "", {}},
        {"emoji then A", "\xF0\x9F\x98\x80\x41", {0x1F600, 0x41}},
        {"invalid three-byte form eats its claimed bytes", "\xE2\x41\x41\x42", {-1, 0x42}},
        {"lone lead byte at the end", "A\xE2", {0x41, -1}},
        {"lead byte cut short at the end", "A\xE2\x82", {0x41, -1}},
        {"lone continuation costs one byte",
         "\x80"
         "A",
         {-1, 0x41}},
        {"five-byte form skipped whole", "\xF8\x88\x80\x80\x80Z", {-1, 0x5A}},
        {"overlong", "\xC0\x80Z", {-1, 0x5A}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(codePoints(c.text, utf8), c.expected);
    }
}

TEST(TextIteratorTest, UTF16SurrogatePairsAndCopies)
{
    UTF16Encoding big(UTF16Encoding::BYTE_ORDER_BIG);
    // The length is explicit because the text holds zero bytes. D83D gives 0x3D and DE00 gives
    // 0x200, so the pair is 0x10000 + 0x3D * 0x400 + 0x200 = 0x1F600; the last D83D has no partner
    // and decodes to -1.
    const std::string text("\xD8\x3D\xDE\x00\x00\x41\xD8\x3D", 8);
    EXPECT_EQ(codePoints(text, big), (std::vector<int>{0x1F600, 0x41, -1}));

    UTF8Encoding utf8;
    const std::string s("ab");
    TextIterator it(s, utf8), end(s);
    TextIterator before = it++;
    EXPECT_EQ(*before, 'a');
    EXPECT_EQ(*it, 'b');
    // The swap puts it back on a, which the later steps count on: two increments from there reach
    // the end.
    before.swap(it);
    EXPECT_EQ(*it, 'a');
    it = it;
    EXPECT_EQ(*it, 'a');
    ++it;
    ++it;
    EXPECT_TRUE(it == end);
}

TEST(TextIteratorTest, MisuseIsReported)
{
    UTF8Encoding utf8;
    const std::string s("x");
    TextIterator end(s);
    // An iterator without an encoding can be compared but not dereferenced.
    EXPECT_THROW(*end, NullPointerException);
    TextIterator it(s, utf8);
    ++it;
    EXPECT_THROW(++it, AssertionViolationException);
}

TEST(TextConverterTest, ReplacementAndErrorCount)
{
    UTF8Encoding utf8;
    Latin1Encoding latin1;
    ASCIIEncoding ascii;
    struct Case
    {
        const char* what;
        // Held by reference, as a copy of the base part would lose the derived encoding; the
        // objects must outlive the table.
        const TextEncoding& from;
        const TextEncoding& to;
        std::string source;
        std::string expected;
        int errors;
    };
    // Errors count invalid source sequences, not characters that the target lacks: a valid C3 A9
    // going to ASCII becomes a question mark with 0 errors, while E2 41 41 becomes a single
    // question mark with 1.
    const Case cases[] = {
        {"to Latin-1", utf8, latin1, "\x41\xC3\xA9\x42", "\x41\xE9\x42", 0},
        {"unencodable is replaced, not counted", utf8, ascii, "\x41\xC3\xA9\x42", "\x41?\x42", 0},
        {"invalid sequence eats its claimed bytes", utf8, latin1, "\xE2\x41\x41", "?", 1},
        {"lone lead byte at the end", utf8, latin1, "ab\xE2", "ab?", 1},
        {"lone continuation", utf8, latin1, "\x80z", "?z", 1},
        {"empty", utf8, latin1, "", "", 0},
        {"Latin-1 to UTF-8", latin1, utf8, "\xE9", "\xC3\xA9", 0},
        {"ASCII high bytes", ascii, utf8, "a\xFF", "a?", 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        TextConverter converter(c.from, c.to, '?');
        // The old content shows that convert appends to its target.
        std::string fromString = "keep";
        EXPECT_EQ(converter.convert(c.source, fromString), c.errors);
        EXPECT_EQ(fromString, "keep" + c.expected);
        std::string fromBuffer;
        EXPECT_EQ(converter.convert(c.source.data(), static_cast<int>(c.source.size()), fromBuffer),
                  c.errors);
        EXPECT_EQ(fromBuffer, c.expected);
    }
}

TEST(TextConverterTest, TransformAndUnencodableReplacement)
{
    UTF8Encoding utf8;
    ASCIIEncoding ascii;
    TextConverter converter(utf8, utf8, '?');
    std::string out;
    EXPECT_EQ(converter.convert("ab\xFF", out, upper), 1);
    EXPECT_EQ(out, "AB?");
    out.clear();
    EXPECT_EQ(converter.convert("ab", 2, out, upper), 0);
    EXPECT_EQ(out, "AB");

    // Neither the character nor the replacement fits: nothing is appended.
    TextConverter noReplacement(utf8, ascii, 0xE9);
    out.clear();
    EXPECT_EQ(noReplacement.convert("a\xC3\xA9z", out), 0);
    EXPECT_EQ(out, "az");

    // A UTF-16 buffer cut inside a surrogate pair.
    UTF16Encoding big(UTF16Encoding::BYTE_ORDER_BIG);
    TextConverter fromUTF16(big, utf8, '?');
    out.clear();
    // The five bytes are 0041, then D83D and half of its partner; the cut pair gives one
    // replacement and one error, not one for each piece.
    EXPECT_EQ(fromUTF16.convert("\x00\x41\xD8\x3D\xDE", 5, out), 1);
    EXPECT_EQ(out, "A?");
    EXPECT_THROW(fromUTF16.convert(nullptr, 1, out), NullPointerException);
}

namespace
{

// Derived encodings code exactly like their bases but are not the classes
// the converter codes inline, so converting through them gives the
// expected result of the inline paths.
class PlainUTF8Encoding : public UTF8Encoding
{
};

class PlainUTF16Encoding : public UTF16Encoding
{
public:
    explicit PlainUTF16Encoding(ByteOrderType order) : UTF16Encoding(order) {}
};

// UTF-8 and UTF-16LE inputs with bad sequences among long ASCII runs:
// truncated, overlong, surrogate, too large, stray continuation bytes,
// five- and six-byte forms, unpaired and cut-off surrogates.
const std::vector<std::string> UTF8_INPUTS = {
    "",
    "plain ASCII text longer than one word",
    "caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80 done, then more ascii",
    "\xC0\xAF \xE0\x80\xAF \xED\xA0\x80 \xF4\x90\x80\x80 \xF5\x80\x80\x80 \x80\xBF\xFE\xFF",
    "\xF8\x88\x80\x80\x80 and \xFC\x84\x80\x80\x80\x80 and twelve bytes",
    "cut at the end \xE6\x97",
    "cut \xF0\x9F\x98",
    "\xC3",
    "\xE6\x97\xA5x\xC3(\xE2\x82 ascii ascii ascii",
};

// The units given, as UTF-16LE.
std::string utf16le(const std::vector<int>& units)
{
    std::string text;
    for (int unit : units)
    {
        // Low byte first: 0x0141 becomes the bytes 41 01. Units have to lie between 0 and 0xFFFF,
        // surrogates included, as each gives exactly two bytes.
        text += static_cast<char>(unit & 0xFF);
        text += static_cast<char>(unit >> 8);
    }
    return text;
}

// n ASCII units ('a' to 'z' over and over).
std::vector<int> asciiUnits(std::size_t n)
{
    std::vector<int> units;
    for (std::size_t i = 0; i < n; ++i)
        units.push_back('a' + int(i % 26));
    return units;
}

// asciiUnits(n) with unit at position at.
std::string asciiWith(std::size_t n, std::size_t at, int unit)
{
    std::vector<int> units = asciiUnits(n);
    units[at] = unit;
    return utf16le(units);
}

// Literals with zero bytes carry their length, since a conversion from a plain C string would stop
// at the first zero. The run of 4103 units gets one extra byte, so that its length of 8207 bytes
// is odd and its last unit is cut.
const std::vector<std::string> UTF16LE_INPUTS = {
    // Long runs of ASCII with, in the middle of a block of eight units, a
    // unit whose low byte is ASCII but not its high byte, the first unit
    // past ASCII, a lone surrogate; and runs longer than an output block.
    asciiWith(40, 13, 0x0141),
    asciiWith(40, 21, 0x0080),
    asciiWith(40, 31, 0xDC00),
    asciiWith(5000, 4099, 0x00E9),
    utf16le(asciiUnits(4103)) + "x",
    std::string("a\0b\0\xE9\0", 6),
    std::string("\x3D\xD8\x00\xDE x\0", 8), // a pair, then two units
    std::string("\x00\xDC"
                "a\0\x00\xD8"
                "b\0",
                8),                    // lone low, then high without low
    std::string("x\0\x3D\xD8\x00", 5), // high surrogate cut off
    std::string("x\0y", 3),            // odd byte count
};

} // namespace

TEST(TextConverterTest, InlineCodingMatchesTheEncodings)
{
    UTF8Encoding utf8;
    PlainUTF8Encoding plainUTF8;
    for (auto order : {UTF16Encoding::BYTE_ORDER_LITTLE, UTF16Encoding::BYTE_ORDER_BIG})
    {
        UTF16Encoding utf16(order);
        PlainUTF16Encoding plainUTF16(order);
        Latin1Encoding latin1;
        struct Case
        {
            const TextEncoding& source;
            const TextEncoding& target;
            const TextEncoding& plainSource;
            const TextEncoding& plainTarget;
            const std::vector<std::string>& inputs;
        };
        const std::vector<std::string> utf16Inputs = [&]
        {
            std::vector<std::string> result;
            // Taken by value, so that swapping bytes does not change the shared table.
            for (std::string text : UTF16LE_INPUTS)
            {
                // Big-endian input is the little-endian table with each pair of bytes swapped; the
                // bound leaves an odd last byte in place, so cut-off units stay cut off.
                if (order == UTF16Encoding::BYTE_ORDER_BIG)
                    for (std::size_t i = 0; i + 1 < text.size(); i += 2)
                        std::swap(text[i], text[i + 1]);
                result.push_back(text);
            }
            return result;
        }();
        // Latin-1 stands on both sides of its rows, since it has no plain subclass here. As a
        // source it reads the UTF-8 table as single bytes, which gives it values above 127 too.
        const Case cases[] = {
            {utf8, utf16, plainUTF8, plainUTF16, UTF8_INPUTS},
            {utf8, utf8, plainUTF8, plainUTF8, UTF8_INPUTS},
            {utf8, latin1, plainUTF8, latin1, UTF8_INPUTS},
            {utf16, utf8, plainUTF16, plainUTF8, utf16Inputs},
            {latin1, utf16, latin1, plainUTF16, UTF8_INPUTS},
        };
        for (const Case& c : cases)
        {
            for (const std::string& input : c.inputs)
            {
                SCOPED_TRACE(testing::PrintToString(input));
                // A null transform selects the overload without one; the cast gives both list
                // entries the same type.
                for (auto transform : {static_cast<TextConverter::CharTransform>(nullptr), &upper})
                {
                    TextConverter fast(c.source, c.target, 0xFFFD);
                    TextConverter plain(c.plainSource, c.plainTarget, 0xFFFD);
                    std::string fromString = "kept ", fromBytes = "kept ", expected = "kept ";
                    int errors = transform ? fast.convert(input, fromString, transform)
                                           : fast.convert(input, fromString);
                    int bytesErrors =
                        transform ? fast.convert(input.data(), int(input.size()), fromBytes, transform)
                                  : fast.convert(input.data(), int(input.size()), fromBytes);
                    int expectedErrors = transform ? plain.convert(input, expected, transform)
                                                   : plain.convert(input, expected);
                    EXPECT_EQ(fromString, expected);
                    EXPECT_EQ(fromBytes, expected);
                    EXPECT_EQ(errors, expectedErrors);
                    EXPECT_EQ(bytesErrors, expectedErrors);
                }
            }
        }
    }
}

TEST(UnicodeConverterTest, InlineDecodingMatchesTheEncoding)
{
    PlainUTF8Encoding plainUTF8;
    for (const std::string& input : UTF8_INPUTS)
    {
        SCOPED_TRACE(testing::PrintToString(input));
        // What the iterator decodes, in units; an invalid sequence becomes
        // 0xFFFF from a string and U+FFFD from a pointer.
        auto expected = [&](wchar_t invalid)
        {
            std::wstring units;
            for (int c : codePoints(input, plainUTF8))
            {
                if (c < 0)
                    units += invalid;
                else if (c > 0xFFFF)
                {
                    // For 0x1F600 the offset is 0xF600: its upper bits, 0x3D, give D83D and its
                    // lower ten bits, 0x200, give DE00.
                    units += wchar_t(0xD800 | ((c - 0x10000) >> 10));
                    units += wchar_t(0xDC00 | ((c - 0x10000) & 0x3FF));
                }
                else
                    units += wchar_t(c);
            }
            return units;
        };
        // Unlike TextConverter::convert, toUTF16 replaces what the target held, so this text must
        // be gone afterwards.
        std::wstring fromString = L"replaced", fromPointer = L"replaced";
        UnicodeConverter::toUTF16(input, fromString);
        UnicodeConverter::toUTF16(input.data(), int(input.size()), fromPointer);
        EXPECT_EQ(fromString, expected(0xFFFF));
        EXPECT_EQ(fromPointer, expected(0xFFFD));
    }
}
