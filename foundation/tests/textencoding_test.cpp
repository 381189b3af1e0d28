/*
 * Checks character encodings in both directions, from code point to bytes and from bytes to code
 * point. Three single-byte code pages are compared with the system's iconv byte by byte, and the
 * UTF-8 and UTF-16 results with fixed tables. One convention runs through the expectations: an
 * encoder returns the number of bytes the character takes, or 0 if it has none, and a decoder
 * returns the code point, -1 for a malformed sequence, or -n when n bytes are needed in all. Each
 * test builds its own encoding objects, so the tests do not depend on their order.
 */
#include "kivo/asciiencoding.h"
#include "kivo/latin1encoding.h"
#include "kivo/latin9encoding.h"
#include "kivo/textconverter.h"
#include "kivo/utf16encoding.h"
#include "kivo/utf8encoding.h"
#include "kivo/windows1252encoding.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <iconv.h>
#include <memory>
#include <string>
#include <vector>

using namespace Kivo;

namespace
{

using Bytes = std::vector<unsigned char>;

// The returned size becomes the length of the result, so a character that cannot be encoded gives
// an empty vector. The buffer must hold the longest sequence, because convert() also tells the
// size when it has written nothing, and the copy would then run past a shorter buffer.
Bytes encode(const TextEncoding& enc, int ch, int* pCount = nullptr)
{
    unsigned char buffer[TextEncoding::MAX_SEQUENCE_BYTES] = {};
    int n = enc.convert(ch, buffer, sizeof(buffer));
    if (pCount)
        *pCount = n;
    return Bytes(buffer, buffer + n);
}

// The system's iconv as the reference for the single-byte code pages.
// Returns false when iconv has no character for the byte.
bool iconvToUTF8(const char* charset, unsigned char byte, std::string& utf8)
{
    // A new descriptor for each call means that no conversion state is carried over from an
    // earlier byte.
    iconv_t cd = iconv_open("UTF-8", charset);
    // iconv_open reports failure as -1 cast to iconv_t, not as null. Throwing keeps an unsupported
    // charset apart from an undefined byte, which returns false.
    if (cd == reinterpret_cast<iconv_t>(-1))
        throw std::runtime_error(std::string("iconv cannot convert from ") + charset);
    char in[1] = {static_cast<char>(byte)};
    char out[8];
    char* pIn = in;
    char* pOut = out;
    size_t inLeft = 1, outLeft = sizeof(out);
    size_t rc = iconv(cd, &pIn, &inLeft, &pOut, &outLeft);
    // Closing before the result is examined releases the descriptor on both return paths.
    iconv_close(cd);
    if (rc == static_cast<size_t>(-1))
        return false;
    // iconv moves pOut past the last byte it wrote and adds no terminator, so the range from out
    // to pOut is the whole result. Byte 0xA4 of ISO-8859-15 gives E2 82 AC, three of the eight
    // bytes.
    utf8.assign(out, pOut);
    return true;
}

struct CodePage
{
    const char* iconvName;
    std::shared_ptr<TextEncoding> encoding;
};

} // namespace

// Runs each byte through both converters: byte to UTF-8, which must equal iconv's answer, then
// that result back to the byte it came from.
TEST(SingleByteEncodingTest, EveryByteConvertsToUTF8AsIconvDoesAndBack)
{
    const CodePage codePages[] = {
        {"ISO-8859-1", std::make_shared<Latin1Encoding>()},
        {"ISO-8859-15", std::make_shared<Latin9Encoding>()},
        {"CP1252", std::make_shared<Windows1252Encoding>()},
    };
    // Windows-1252 leaves these undefined; they map to their own values.
    const std::string undefined1252 = "\x81\x8D\x8F\x90\x9D";
    UTF8Encoding utf8;
    for (const CodePage& cp : codePages)
    {
        TextConverter toUTF8(*cp.encoding, utf8);
        TextConverter fromUTF8(utf8, *cp.encoding);
        for (int b = 0; b < 256; ++b)
        {
            SCOPED_TRACE(std::string(cp.iconvName) + " byte " + std::to_string(b));
            std::string expected;
            bool defined = iconvToUTF8(cp.iconvName, static_cast<unsigned char>(b), expected);
            if (!defined)
            {
                // A gap is accepted in CP1252 alone; an undefined byte in either ISO page ends the
                // test. Building a std::string compares the text, where two char pointers would
                // compare addresses.
                ASSERT_EQ(cp.iconvName, std::string("CP1252"));
                ASSERT_NE(undefined1252.find(static_cast<char>(b)), std::string::npos);
                // The byte's own value is taken as the code point, so 0x81 is expected to become
                // C2 81.
                Bytes self = encode(utf8, b);
                expected.assign(self.begin(), self.end());
            }
            // The count-and-character constructor keeps byte 0 as a string of length one; a C
            // string would end at it and be empty.
            std::string source(1, static_cast<char>(b)), converted, back;
            EXPECT_EQ(toUTF8.convert(source, converted), 0);
            EXPECT_EQ(converted, expected);
            EXPECT_EQ(fromUTF8.convert(converted, back), 0);
            EXPECT_EQ(back, source);
        }
    }
}

// Checks encoding alone, on characters that the code pages treat differently.
TEST(SingleByteEncodingTest, EncodingTable)
{
    ASCIIEncoding ascii;
    Latin1Encoding latin1;
    Latin9Encoding latin9;
    Windows1252Encoding cp1252;
    struct Case
    {
        // A reference lets one table mix the encoding classes; the objects above must outlive it.
        const TextEncoding& enc;
        int ch;
        int byte; // -1: not encodable
    };
    // Latin-9 gives byte A4 to the euro and BE to U+0178, so U+00A4 and U+00BE have no byte left.
    // In Windows-1252 byte 80 is the euro, so U+0080 cannot be encoded, while U+009D still can
    // because byte 9D is undefined and keeps its own value.
    const Case cases[] = {
        {ascii, 0x7F, 0x7F},    {ascii, 0x80, -1},      {ascii, -1, -1},        {latin1, 0xFF, 0xFF},
        {latin1, 0x100, -1},    {latin1, -5, -1},       {latin9, 0x20AC, 0xA4}, {latin9, 0xA4, -1},
        {latin9, 0x0152, 0xBC}, {latin9, 0xBE, -1},     {latin9, 0xE9, 0xE9},   {cp1252, 0x20AC, 0x80},
        {cp1252, 0x2122, 0x99}, {cp1252, 0x0178, 0x9F}, {cp1252, 0x9D, 0x9D},   {cp1252, 0x80, -1},
        {cp1252, 0x9F, -1},     {cp1252, 0x81, 0x81},   {cp1252, 0x10FFFF, -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.enc.name()) + " U+" + std::to_string(c.ch));
        Bytes expected;
        if (c.byte >= 0)
            expected.push_back(static_cast<unsigned char>(c.byte));
        EXPECT_EQ(encode(c.enc, c.ch), expected);
        // Without a buffer nothing is written, but the size is still told.
        EXPECT_EQ(c.enc.convert(c.ch, nullptr, 0), c.byte >= 0 ? 1 : 0);
        // Here the pointer is valid but the length is 0, so a write that ignored the length would
        // change the 0xAA.
        unsigned char guard = 0xAA;
        c.enc.convert(c.ch, &guard, 0);
        EXPECT_EQ(guard, 0xAA);
    }
}

TEST(SingleByteEncodingTest, Decoding)
{
    ASCIIEncoding ascii;
    Latin9Encoding latin9;
    Windows1252Encoding cp1252;
    const unsigned char e9 = 0xE9, a4 = 0xA4, x9d = 0x9D, x80 = 0x80;
    EXPECT_EQ(ascii.convert(&e9), -1);
    // The byte map holds -1 for a byte that cannot start a character.
    EXPECT_EQ(ascii.byteMap()[0xE9], -1);
    EXPECT_EQ(latin9.convert(&a4), 0x20AC);
    EXPECT_EQ(cp1252.convert(&x9d), 0x9D);
    EXPECT_EQ(cp1252.convertPartial(&x80, 1), 0x20AC);
    // With no input the answer is -1 in the sense of "one byte needed", the same number as for a
    // malformed sequence.
    EXPECT_EQ(cp1252.convertPartial(&x80, 0), -1);
    // A single-byte encoding knows its sequence size without seeing a byte, so length 0 still
    // gives 1.
    EXPECT_EQ(latin9.sequenceSize(&a4, 0), 1);
    // The casts give both list elements one type; without them the list's element type could not
    // be deduced. A map entry of 0 or more means that the byte is a complete character by itself.
    for (const TextEncoding* enc :
         {static_cast<const TextEncoding*>(&latin9), static_cast<const TextEncoding*>(&cp1252)})
        for (int b = 0; b < 256; ++b)
            EXPECT_GE(enc->byteMap()[b], 0);
}

TEST(UTF8EncodingTest, Encoding)
{
    UTF8Encoding utf8;
    struct Case
    {
        int ch;
        Bytes bytes;
    };
    // The values stand on both sides of each change of length: 7F/80, 7FF/800 and FFFF/10000, then
    // the last code point and one past it. U+20AC splits into the bit groups 0010, 000010 and
    // 101100, which behind the prefixes E0, 80 and 80 give E2 82 AC.
    const Case cases[] = {
        {0x41, {0x41}},
        {0x7F, {0x7F}},
        {0x80, {0xC2, 0x80}},
        {0xE9, {0xC3, 0xA9}},
        {0x7FF, {0xDF, 0xBF}},
        {0x800, {0xE0, 0xA0, 0x80}},
        {0x20AC, {0xE2, 0x82, 0xAC}},
        {0xFFFF, {0xEF, 0xBF, 0xBF}},
        {0x10000, {0xF0, 0x90, 0x80, 0x80}},
        {0x1F600, {0xF0, 0x9F, 0x98, 0x80}},
        {0x10FFFF, {0xF4, 0x8F, 0xBF, 0xBF}},
        {0x110000, {}},
        {-1, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.ch);
        EXPECT_EQ(encode(utf8, c.ch), c.bytes);
        // A character without an encoding has no bytes to decode, and data() of an empty vector
        // must not be read.
        if (!c.bytes.empty())
        {
            EXPECT_EQ(utf8.convert(c.bytes.data()), c.ch);
        }
    }
    // Too small a buffer: the size is told, nothing is written.
    unsigned char buffer[2] = {0xAA, 0xAA};
    EXPECT_EQ(utf8.convert(0x20AC, buffer, 2), 3);
    EXPECT_EQ(buffer[0], 0xAA);
    EXPECT_EQ(buffer[1], 0xAA);
}

TEST(UTF8EncodingTest, ValidityTable)
{
    UTF8Encoding utf8;
    struct Case
    {
        const char* what;
        Bytes bytes;
        int expected;
    };
    // An overlong form spells a value that fits in fewer bytes: E0 9F BF would be 7FF, which takes
    // two, and F0 8F BF BF would be FFFF, which takes three. ED A0 80 would be the surrogate D800,
    // and F4 90 80 80 would be 110000, one past the last code point.
    const Case cases[] = {
        {"euro", {0xE2, 0x82, 0xAC}, 0x20AC},
        {"overlong 2-byte NUL", {0xC0, 0x80}, -1},
        {"overlong 2-byte", {0xC1, 0xBF}, -1},
        {"overlong 3-byte", {0xE0, 0x80, 0x80}, -1},
        {"overlong 3-byte high", {0xE0, 0x9F, 0xBF}, -1},
        {"overlong 4-byte", {0xF0, 0x8F, 0xBF, 0xBF}, -1},
        {"high surrogate", {0xED, 0xA0, 0x80}, -1},
        {"low surrogate", {0xED, 0xBF, 0xBF}, -1},
        {"last before surrogates", {0xED, 0x9F, 0xBF}, 0xD7FF},
        {"above U+10FFFF", {0xF4, 0x90, 0x80, 0x80}, -1},
        {"lead F5", {0xF5, 0x80, 0x80, 0x80}, -1},
        {"five bytes", {0xF8, 0x88, 0x80, 0x80, 0x80}, -1},
        {"six bytes", {0xFC, 0x84, 0x80, 0x80, 0x80, 0x80}, -1},
        {"lone continuation", {0x80}, -1},
        {"FE", {0xFE}, -1},
        {"FF", {0xFF}, -1},
        {"missing continuation", {0xE2, 0x41, 0x41}, -1},
        {"continuation out of range", {0xC3, 0xC0}, -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // convert() is given no length, so for one-byte cases such as 80 or FF the first byte
        // alone must settle the result; reading on would leave the vector.
        EXPECT_EQ(utf8.convert(c.bytes.data()), c.expected);
        EXPECT_EQ(utf8.convertPartial(c.bytes.data(), static_cast<int>(c.bytes.size())), c.expected);
        // isValidSequence() is asked about sequences of up to four bytes with a lead from C0 to
        // F7. This leaves out the lone continuation, FE, FF and the five- and six-byte forms.
        if (c.bytes.size() <= 4 && c.bytes[0] >= 0xC0 && c.bytes[0] < 0xF8)
        {
            EXPECT_EQ(UTF8Encoding::isValidSequence(c.bytes.data(), static_cast<int>(c.bytes.size())),
                      c.expected >= 0);
        }
    }
}

TEST(UTF8EncodingTest, TruncatedSequencesAskForTheWhole)
{
    UTF8Encoding utf8;
    const unsigned char euro[] = {0xE2, 0x82, 0xAC};
    const unsigned char emoji[] = {0xF0, 0x9F, 0x98, 0x80};
    // The negative number is the length of the whole sequence, not of the missing part: one byte
    // of the euro and two bytes of it both give -3.
    EXPECT_EQ(utf8.convertPartial(euro, 1), -3);
    EXPECT_EQ(utf8.convertPartial(euro, 2), -3);
    EXPECT_EQ(utf8.convertPartial(euro, 3), 0x20AC);
    EXPECT_EQ(utf8.convertPartial(emoji, 3), -4);
    EXPECT_EQ(utf8.sequenceSize(emoji, 1), 4);
    // Without a first byte the length is unknown, and -1 asks for that one byte.
    EXPECT_EQ(utf8.sequenceSize(euro, 0), -1);
    const unsigned char cont = 0x80;
    // A stray continuation byte has size 1, so stepping by the size moves past it.
    EXPECT_EQ(utf8.sequenceSize(&cont, 1), 1);
    EXPECT_FALSE(UTF8Encoding::isValidSequence(nullptr, 1));
    EXPECT_FALSE(UTF8Encoding::isValidSequence(euro, 0));
}

TEST(UTF16EncodingTest, ByteOrders)
{
    UTF16Encoding little(UTF16Encoding::BYTE_ORDER_LITTLE);
    UTF16Encoding big(UTF16Encoding::BYTE_ORDER_BIG);
    struct Case
    {
        int ch;
        Bytes le;
        Bytes be;
    };
    // Above U+FFFF a character becomes a surrogate pair. For 0x1F600, subtracting 0x10000 leaves
    // 0xF600; its upper ten bits, 0x3D, give D83D and its lower ten, 0x200, give DE00.
    const Case cases[] = {
        {0x41, {0x41, 0x00}, {0x00, 0x41}},
        {0x20AC, {0xAC, 0x20}, {0x20, 0xAC}},
        {0xFFFF, {0xFF, 0xFF}, {0xFF, 0xFF}},
        {0x10000, {0x00, 0xD8, 0x00, 0xDC}, {0xD8, 0x00, 0xDC, 0x00}},
        {0x1F600, {0x3D, 0xD8, 0x00, 0xDE}, {0xD8, 0x3D, 0xDE, 0x00}},
        {0x10FFFF, {0xFF, 0xDB, 0xFF, 0xDF}, {0xDB, 0xFF, 0xDF, 0xFF}},
        {0x110000, {}, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.ch);
        EXPECT_EQ(encode(little, c.ch), c.le);
        EXPECT_EQ(encode(big, c.ch), c.be);
        if (c.le.empty())
            continue;
        int n = static_cast<int>(c.le.size());
        EXPECT_EQ(little.convert(c.le.data()), c.ch);
        EXPECT_EQ(big.convert(c.be.data()), c.ch);
        EXPECT_EQ(little.convertPartial(c.le.data(), n), c.ch);
        EXPECT_EQ(big.convertPartial(c.be.data(), n), c.ch);
        // The high byte of a unit shows whether a pair follows. It comes second in little-endian
        // order, so two bytes are needed to tell the size; in big-endian order it comes first, and
        // one is enough.
        EXPECT_EQ(little.sequenceSize(c.le.data(), 2), n);
        EXPECT_EQ(big.sequenceSize(c.be.data(), 1), n);
    }
    EXPECT_EQ(little.sequenceSize(cases[0].le.data(), 1), -2);
    EXPECT_EQ(big.sequenceSize(cases[0].be.data(), 0), -2);
}

TEST(UTF16EncodingTest, Surrogates)
{
    UTF16Encoding big(UTF16Encoding::BYTE_ORDER_BIG);
    const unsigned char highThenA[] = {0xD8, 0x3D, 0x00, 0x41};
    const unsigned char loneLow[] = {0xDE, 0x00};
    const unsigned char high[] = {0xD8, 0x3D};
    // A high surrogate must be followed by a low one; the letter A after it makes the sequence
    // malformed.
    EXPECT_EQ(big.convert(highThenA), -1);
    EXPECT_EQ(big.convertPartial(highThenA, 4), -1);
    // A complete high surrogate asks for the four bytes of a pair, but half a unit can ask for no
    // more than its own two.
    EXPECT_EQ(big.convertPartial(high, 2), -4);
    EXPECT_EQ(big.convertPartial(high, 1), -2);
    // A low surrogate by itself decodes to its own value, whereas the UTF-8 decoder rejects
    // encoded surrogates.
    EXPECT_EQ(big.convert(loneLow), 0xDE00);
}

TEST(UTF16EncodingTest, ByteOrderMarkAndNames)
{
    const bool bigHost =
        UTF16Encoding(UTF16Encoding::BYTE_ORDER_NATIVE).byteOrder() == UTF16Encoding::BYTE_ORDER_BIG;
#if defined(KIVO_ARCH_BIG_ENDIAN)
    EXPECT_TRUE(bigHost);
#else
    EXPECT_FALSE(bigHost);
#endif
    // The mark is given as a number read in the host's byte order. FEFF therefore means the host's
    // order and FFFE the opposite one: big-endian on a little-endian host.
    UTF16Encoding enc(0xFEFF);
    EXPECT_EQ(enc.byteOrder(), bigHost ? UTF16Encoding::BYTE_ORDER_BIG : UTF16Encoding::BYTE_ORDER_LITTLE);
    enc.useByteOrderMark(0xFFFE);
    EXPECT_EQ(enc.byteOrder(), bigHost ? UTF16Encoding::BYTE_ORDER_LITTLE : UTF16Encoding::BYTE_ORDER_BIG);
    enc.useByteOrder(UTF16Encoding::BYTE_ORDER_LITTLE);
    EXPECT_EQ(enc.byteOrder(), UTF16Encoding::BYTE_ORDER_LITTLE);

    UTF8Encoding utf8;
    EXPECT_STREQ(utf8.name(), "UTF-8");
    EXPECT_STREQ(enc.name(), "UTF-16");
    EXPECT_TRUE(utf8.hasName("utf8"));
    EXPECT_TRUE(enc.hasName("utf16"));
    EXPECT_FALSE(utf8.hasName("UTF-16"));
    EXPECT_FALSE(enc.hasName("UTF-8"));
    // A name must match as a whole, neither with something added nor cut short.
    EXPECT_FALSE(utf8.hasName("UTF-8x"));
    EXPECT_FALSE(utf8.hasName("UTF-"));
    // No single byte decides a UTF-16 character, so each entry asks for two.
    for (int b = 0; b < 256; ++b)
        EXPECT_EQ(enc.byteMap()[b], -2);
}
