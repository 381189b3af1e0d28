/*
 * Checks the bit-level encoding of integers, sequence lengths, string lengths and octet strings in
 * Fast Infoset, where the layout of a number depends on the bit position at which it starts.
 * Tables give a start position, a value and the expected bits; the value is encoded after that
 * many lead bits, compared as text, then decoded again from the same octets. Values sit mostly at
 * the edges of each form, where an offset error would show. Further tests cover refused arguments,
 * malformed or truncated input, and long forms whose spare bits the decoder ignores.
 */
#include "kivo/fastinfoset/bitstreamreader.h"
#include "kivo/fastinfoset/bitstreamwriter.h"
#include "kivo/fastinfoset/decoder.h"
#include "kivo/fastinfoset/encoder.h"
#include "kivo/fastinfoset/fisexception.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>

using namespace Kivo::FastInfoset;

namespace
{

// Writes `lead` zero bits, then runs f, then pads with 0 bits; returns the
// written octets as a string of '0'/'1' characters.
std::string bitsOf(int lead, const std::function<void(BitStreamWriter&)>& f)
{
    std::ostringstream ostr;
    {
        // The inner scope ends the writer's life before the stream is read, so no bits can still
        // be held back in the writer.
        BitStreamWriter writer(ostr, false);
        writer.writeBits(lead, false);
        f(writer);
        writer.complete();
    }
    std::string bits;
    for (char c : ostr.str())
        for (int i = 7; i >= 0; --i)
            bits += ((static_cast<unsigned char>(c) >> i) & 1) ? '1' : '0';
    return bits;
}

std::string ones(int n)
{
    return std::string(static_cast<std::size_t>(n), '1');
}
std::string zeros(int n)
{
    return std::string(static_cast<std::size_t>(n), '0');
}

// Gives the low n bits of v, most significant first; higher bits are dropped without notice. Keep
// n at 32 or below, since a wider shift of an unsigned int is undefined.
std::string binary(unsigned v, int n)
{
    std::string s;
    for (int i = n - 1; i >= 0; --i)
        s += ((v >> i) & 1) ? '1' : '0';
    return s;
}

// Reader over octets given as a '0'/'1' string (length a multiple of 8).
std::string octetsOf(const std::string& bits)
{
    std::string out;
    // Bits beyond the last full group of eight are ignored, so callers pass padded text.
    for (std::size_t i = 0; i + 8 <= bits.size(); i += 8)
        out += static_cast<char>(std::stoi(bits.substr(i, 8), nullptr, 2));
    return out;
}

// One row of a table, shared by the integer test and the string length test.
struct IntCase
{
    int pos;
    unsigned value;
    std::string bits; // the bits after the `pos` lead bits, up to the padding
};

// Each form stores the value minus the smallest value of that form. At position 1, 1 to 64 follow
// a 0 in six bits, 65 to 8256 follow 10 in thirteen, and larger values follow 110 in twenty, so
// 1048576 is stored as 1048576 - 8257 = 1040319. Zero has its own pattern of seven ones. Positions
// 4 and 6 have a single eight-bit form for 1 to 256.
const IntCase INTEGER_CASES[] = {
    {1, 0, ones(7)},
    {1, 1, "0" + zeros(6)},
    {1, 64, "0" + ones(6)},
    {1, 65, "10" + zeros(13)},
    {1, 8256, "10" + ones(13)},
    {1, 8257, "110" + zeros(20)},
    {1, 1048576, "110" + binary(1040319, 20)},
    {2, 32, "011111"},
    {2, 33, "100" + zeros(11)},
    {2, 2081, "101" + zeros(19)},
    {2, 526369, "110" + zeros(7) + zeros(20)},
    {3, 16, "01111"},
    {3, 17, "100" + zeros(10)},
    {3, 1041, "101" + zeros(18)},
    {3, 263185, "110" + zeros(6) + zeros(20)},
    {4, 256, ones(8)},
    {6, 1, zeros(8)},
};

TEST(EncoderTest, IntegersByStartPosition)
{
    for (const auto& c : INTEGER_CASES)
    {
        std::string got = bitsOf(c.pos, [&](BitStreamWriter& w) { Encoder::integer(w, c.value); });
        std::string expected = zeros(c.pos) + c.bits;
        // The outer remainder turns a padding of 8 into 0 when the bits already fill whole octets.
        // At position 4, 4 + 8 = 12 bits need 4 more.
        expected += zeros(static_cast<int>((8 - expected.size() % 8) % 8));
        EXPECT_EQ(got, expected) << "pos " << c.pos << " value " << c.value;

        std::string data = octetsOf(got);
        BitStreamReader reader(data.data(), static_cast<unsigned>(data.size()));
        reader.skip(c.pos);
        // Starts at a value absent from the table, so a decoder that leaves v untouched fails,
        // even for the row that expects 0.
        unsigned v = 99;
        Decoder::integer(reader, v);
        EXPECT_EQ(v, c.value) << "pos " << c.pos;
        // Forms starting at positions 1 to 3 end on an octet boundary, while those at 4 and 6 take
        // exactly eight bits and so finish at the same position in the next octet.
        if (c.pos <= 3)
            EXPECT_EQ(reader.bitPos(), 0);
        else
            EXPECT_EQ(reader.bitPos(), c.pos);
    }
}

// The exact message is compared because it tells which check fired. 1048577 at position 4 breaks
// two limits and must report the general one, so the size check has to come before the check for
// 256.
TEST(EncoderTest, IntegerRefusals)
{
    struct Refusal
    {
        int pos;
        unsigned value;
        const char* message;
    } refusals[] = {
        {1, 1048577, "Cannot encode integer value: too large, must be smaller than 2^20"},
        {4, 1048577, "Cannot encode integer value: too large, must be smaller than 2^20"},
        {2, 0, "Value zero must start on the second bit of a byte"},
        {0, 5, "Illegal bit position 0: Integers can never start there"},
        {5, 5, "Illegal bit position: No Integers are allowed to be written to pos 5 or 7."},
        {7, 5, "Illegal bit position: No Integers are allowed to be written to pos 5 or 7."},
        {4, 257, "Illegal bit position: Only Integers <= 256 can start at pos 4 or 6."},
    };
    for (const auto& r : refusals)
    {
        std::ostringstream ostr;
        BitStreamWriter w(ostr, false);
        w.writeBits(r.pos, false);
        try
        {
            Encoder::integer(w, r.value);
            // Reached when nothing was thrown; it records a failure and lets the remaining rows
            // run.
            ADD_FAILURE() << r.message;
        }
        catch (const FISEncodingException& e)
        {
            EXPECT_EQ(e.message(), r.message);
            EXPECT_EQ(w.bitPos(), r.pos); // nothing written
        }
    }
}

// The combined call must equal a 0 bit followed by the position 1 form, including for zero, which
// that position permits.
TEST(EncoderTest, Pad0ThenIntegerMatchesZeroBitAndPositionOneForm)
{
    for (unsigned v : {0u, 1u, 64u, 65u, 8256u, 8257u, 1048576u})
    {
        std::string aligned = bitsOf(0, [&](BitStreamWriter& w) { Encoder::pad0ThenInteger(w, v); });
        std::string viaBit = bitsOf(0,
                                    [&](BitStreamWriter& w)
                                    {
                                        w.write(false);
                                        Encoder::integer(w, v);
                                    });
        EXPECT_EQ(aligned, viaBit) << v;
    }
    // Off an octet boundary: a 0 bit and then the integer at the next position.
    EXPECT_EQ(bitsOf(1, [](BitStreamWriter& w) { Encoder::pad0ThenInteger(w, 32); }), "00011111");
}

// Lengths up to 128 take one octet holding length - 1. Longer ones take three: a 1, three zero
// bits, then length - 129 in twenty bits, so 1048576 gives 0xFFF7F behind the leading 8.
TEST(EncoderTest, LengthOfSequence)
{
    struct Case
    {
        unsigned length;
        std::string octets;
    } cases[] = {
        {1, "\x00"}, {128, "\x7F"}, {129, std::string("\x80\x00\x00", 3)}, {1048576, "\x8F\xFF\x7F"}};
    for (const auto& c : cases)
    {
        std::ostringstream ostr;
        {
            BitStreamWriter w(ostr, false);
            Encoder::lengthOfSequence(w, c.length);
        }
        // A string built from the literal "\x00" is empty, because construction stops at the NUL.
        // Taking one octet from data() then picks up the terminator, which is the expected zero
        // octet.
        EXPECT_EQ(ostr.str(), std::string(c.octets.data(), c.octets.size() ? c.octets.size() : 1))
            << c.length;
        std::string data = ostr.str();
        BitStreamReader reader(data.data(), static_cast<unsigned>(data.size()));
        unsigned v = 0;
        Decoder::lengthOfSequence(reader, v);
        EXPECT_EQ(v, c.length);
    }
    std::ostringstream ostr;
    BitStreamWriter w(ostr, false);
    EXPECT_THROW(Encoder::lengthOfSequence(w, 0), FISEncodingException);
    EXPECT_THROW(Encoder::lengthOfSequence(w, 1048577), FISEncodingException);
    // Moves off the octet boundary, so the next call fails for its position even though the length
    // 1 is in range.
    w.write(true);
    EXPECT_THROW(Encoder::lengthOfSequence(w, 1), FISEncodingException);
}

// The forms hold up to 64, 8 or 2 directly at positions 1, 4 and 6, then 256 further values in
// eight bits, then a 32-bit remainder. At position 6 that last form starts at 259. Each form ends
// on an octet boundary, so no padding is added to the expected text.
TEST(EncoderTest, NonEmptyStringLengthsByStartPosition)
{
    const IntCase cases[] = {
        {1, 1, "0" + zeros(6)},
        {1, 64, "0" + ones(6)},
        {1, 65, "10" + zeros(5) + zeros(8)},
        {1, 320, "10" + zeros(5) + ones(8)},
        {1, 321, "11" + zeros(5) + zeros(32)},
        {4, 8, "0111"},
        {4, 9, "1000" + zeros(8)},
        {4, 265, "1100" + zeros(32)},
        {6, 2, "01"},
        {6, 3, "10" + zeros(8)},
        {6, 259, "11" + zeros(32)},
        {6, 0xFFFFFFFFu, "11" + binary(0xFFFFFFFFu - 259, 32)},
    };
    for (const auto& c : cases)
    {
        std::string got =
            bitsOf(c.pos, [&](BitStreamWriter& w) { Encoder::nonEmptyStringLength(w, c.value); });
        EXPECT_EQ(got, zeros(c.pos) + c.bits) << c.pos << " " << c.value;
        std::string data = octetsOf(got);
        BitStreamReader reader(data.data(), static_cast<unsigned>(data.size()));
        reader.skip(c.pos);
        unsigned v = 0;
        Decoder::nonEmptyStringLength(reader, v);
        EXPECT_EQ(v, c.value);
    }
    std::ostringstream ostr;
    BitStreamWriter w(ostr, false);
    w.writeBits(2, false);
    EXPECT_THROW(Encoder::nonEmptyStringLength(w, 1), FISEncodingException);
    EXPECT_THROW(Encoder::nonEmptyOctetString(w, ""), FISEncodingException);
}

TEST(EncoderTest, OctetStringAndDocumentPreHeaderRoundTrip)
{
    std::ostringstream ostr;
    {
        BitStreamWriter w(ostr, false);
        Encoder::documentPreHeader(w, true);
        EXPECT_EQ(w.bitPos(), 1);
        w.complete(false);
    }
    // The explicit size of 28 is needed because the last five octets contain NULs. The final octet
    // is the single bit left by the pre-header, filled up with zeros.
    EXPECT_EQ(ostr.str(), std::string("<?xml encoding='finf'?>\xE0\x00\x00\x01\x00", 28));

    // Long enough for the 32-bit length form at position 4, which starts at 265; the stored
    // remainder is 300 - 265 = 35.
    std::string payload(300, 'q');
    std::ostringstream out;
    {
        BitStreamWriter w(out, false);
        // Lead bits are ones here, so they must not leak into the length that is read back.
        w.writeBits(4, true);
        Encoder::nonEmptyOctetString(w, payload);
    }
    std::string data = out.str();
    BitStreamReader reader(data.data(), static_cast<unsigned>(data.size()));
    reader.skip(4);
    std::string back;
    Decoder::nonEmptyOctetString(reader, back);
    EXPECT_EQ(back, payload);
}

// A start position that is not permitted raises FISEncodingException, while input that ends early
// or a length that overflows raises FISParseException. For example, 0x40 read from position 1 has
// the prefix 10, which calls for thirteen more bits when five remain.
TEST(DecoderTest, MalformedInputRaisesTheLibraryExceptions)
{
    struct Case
    {
        int lead;
        std::string data;
        std::function<void(BitStreamReader&)> read;
        bool parseError; // FISParseException, else FISEncodingException
    } cases[] = {
        {0, "\x80",
         [](BitStreamReader& r)
         {
             unsigned v;
             Decoder::integer(r, v);
         },
         false},
        {5, std::string(1, '\0'),
         [](BitStreamReader& r)
         {
             unsigned v;
             Decoder::integer(r, v);
         },
         false},
        {1, "\x40",
         [](BitStreamReader& r)
         {
             unsigned v;
             Decoder::integer(r, v);
         },
         true},
        {1, std::string(1, '\x60'),
         [](BitStreamReader& r)
         {
             unsigned v;
             Decoder::integer(r, v);
         },
         true},
        {0, "\x80\x00",
         [](BitStreamReader& r)
         {
             unsigned v;
             Decoder::lengthOfSequence(r, v);
         },
         true},
        {1, std::string(1, '\0'),
         [](BitStreamReader& r)
         {
             unsigned v;
             Decoder::lengthOfSequence(r, v);
         },
         false},
        {2, std::string(1, '\0'),
         [](BitStreamReader& r)
         {
             unsigned v;
             Decoder::nonEmptyStringLength(r, v);
         },
         false},
        {6, "\x03\xFF\xFF",
         [](BitStreamReader& r)
         {
             unsigned v;
             Decoder::nonEmptyStringLength(r, v);
         },
         true},
        // 0xFFFFFFFF + 259 overflows every length the format can carry.
        {6, "\x03\xFF\xFF\xFF\xFF",
         [](BitStreamReader& r)
         {
             unsigned v;
             Decoder::nonEmptyStringLength(r, v);
         },
         true},
        // A length of 5 with only 2 octets behind it.
        {1,
         "\x04"
         "ab",
         [](BitStreamReader& r)
         {
             std::string s;
             Decoder::nonEmptyOctetString(r, s);
         },
         true},
        // A length of 2^32 - 1 with nothing behind it must fail, not allocate.
        {1, std::string("\x60\xFF\xFF\xFF\xFF", 5),
         [](BitStreamReader& r)
         {
             std::string s;
             Decoder::nonEmptyOctetString(r, s);
         },
         true},
    };
    int i = 0;
    for (const auto& c : cases)
    {
        std::istringstream istr(c.data);
        // Reads through a stream, whereas the other tests read from memory, so running out of
        // input is checked on that path.
        BitStreamReader reader(istr);
        reader.skip(c.lead);
        if (c.parseError)
            EXPECT_THROW(c.read(reader), FISParseException) << i;
        else
            EXPECT_THROW(c.read(reader), FISEncodingException) << i;
        ++i;
    }
}

TEST(DecoderTest, LenientLongForms)
{
    // Position 1 with the 11 prefix: the third prefix bit is not checked.
    std::string data("\x77\xFF\xFF", 3);
    BitStreamReader reader(data.data(), 3);
    reader.skip(1);
    unsigned v = 0;
    Decoder::integer(reader, v);
    // After the skipped bit, 0x77 leaves 111 and then 0111, so the twenty-bit field is 0x7FFFF, to
    // which the offset 8257 is added.
    EXPECT_EQ(v, 7u * 65536 + 65535 + 8257);
    // lengthOfSequence ignores the three bits after the leading 1.
    std::string len("\xFF\xFF\xFF", 3);
    BitStreamReader r2(len.data(), 3);
    Decoder::lengthOfSequence(r2, v);
    // Twenty one bits plus 129 give 1048704, above the 1048576 that the encoder accepts, so the
    // decoder does not apply that upper limit.
    EXPECT_EQ(v, 1048704u);
}

} // namespace
