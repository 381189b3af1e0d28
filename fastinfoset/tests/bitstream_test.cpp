/*
 * Tests the bit stream reader and writer that carry Fast Infoset data, with values of 1 to 64 bits
 * at any bit position, most significant bit first. Readers run over a memory block or an input
 * stream, and writers over string streams or the small stream buffers defined here, which force
 * particular paths through the stream library. Expected octets are mostly spelled out, so that the
 * bit layout is checked by itself; the last test then reads back what the writer wrote. A writer
 * also completes its last octet when destroyed, which is why several tests give it a scope of its
 * own.
 */
#include "kivo/exception.h"
#include "kivo/fastinfoset/bitstreamreader.h"
#include "kivo/fastinfoset/bitstreamwriter.h"
#include "kivo/fastinfoset/fisexception.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>

using namespace Kivo::FastInfoset;

namespace
{

std::string bytes(std::initializer_list<int> values)
{
    // The string grows one char at a time, so zero octets are kept, which a plain string literal
    // would end at.
    std::string s;
    for (int v : values)
        s += static_cast<char>(v);
    return s;
}

// A stream that fails every read with badbit, as a broken device would.
class FailingBuf : public std::streambuf
{
protected:
    int_type underflow() override { throw std::ios_base::failure("device error"); }
};

TEST(BitStreamReaderTest, ReadsAcrossOctetsMostSignificantBitFirst)
{
    std::string data = bytes({0x03, 0x80});
    BitStreamReader reader(data.data(), 2);
    // The octets are 00000011 10000000. After six bits the next three are 1, 1 and 1, which makes
    // 7 and leaves the position one bit into the second octet.
    reader.skip(6);
    unsigned char v = 0;
    ASSERT_TRUE(reader.read(v, 3));
    EXPECT_EQ(v, 7);
    EXPECT_EQ(reader.bitPos(), 1);

    std::string data2 = bytes({0x12, 0x34});
    BitStreamReader r16(data2.data(), 2);
    unsigned short s = 0;
    // Twelve bits take 0x12 and the upper half of 0x34; the lower half, 4, is left for the next
    // read.
    ASSERT_TRUE(r16.read(s, 12));
    EXPECT_EQ(s, 0x123);
    EXPECT_EQ(r16.bitPos(), 4);
    unsigned char rest = 0;
    ASSERT_TRUE(r16.read(rest, 4));
    EXPECT_EQ(rest, 4);
    // Running out of bits in a numeric read is reported by false, not by an exception.
    EXPECT_FALSE(r16.read(rest, 1));

    std::string data3 = bytes({0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF});
    BitStreamReader r64(data3.data(), 8);
    Kivo::UInt64 w = 0;
    ASSERT_TRUE(r64.read(w, 64));
    EXPECT_EQ(w, 0x0123456789ABCDEFull);
}

TEST(BitStreamReaderTest, EmptyInputAndZeroLengthReads)
{
    BitStreamReader reader("", 0);
    EXPECT_TRUE(reader.eof());
    bool b = false;
    EXPECT_FALSE(reader.read(b));
    std::string s = "x";
    // Reading no octets succeeds even at the end of the input, and still empties the string.
    EXPECT_TRUE(reader.read(s, 0));
    EXPECT_EQ(s, "");

    std::string data = bytes({0xFF});
    BitStreamReader one(data.data(), 1);
    // At the start of an octet there is nothing to skip, so all 8 bits remain.
    one.skipToByteStart();
    EXPECT_EQ(one.bitPos(), 0);
    unsigned char v = 0;
    ASSERT_TRUE(one.read(v, 8));
    EXPECT_FALSE(one.eof()); // consumed, but no refill has come up empty yet
    EXPECT_FALSE(one.read(v, 1));
    EXPECT_TRUE(one.eof());
}

TEST(BitStreamReaderTest, StreamModeRefillsAndAssemblesLongOctetStrings)
{
    std::string data;
    for (int i = 0; i < 3000; ++i)
        data += static_cast<char>(i * 7);
    std::istringstream istr(data);
    BitStreamReader reader(istr);
    unsigned char first = 0;
    ASSERT_TRUE(reader.read(first, 8));
    std::string s;
    ASSERT_TRUE(reader.read(s, 2500));
    // The first octet was read separately, so the string starts at offset 1.
    EXPECT_EQ(s, data.substr(1, 2500));
    // Unaligned reads straddling a refill.
    unsigned char nib = 0;
    // The position is now octet 2501. Taking half of it puts every later read across two octets:
    // the low half of one and the high half of the next.
    ASSERT_TRUE(reader.read(nib, 4));
    unsigned int rest = 0;
    // 499 octets, or 3992 bits, were left: 4 bits, then 498 times 8, then the last 4 come out
    // exactly.
    for (int i = 0; i < 498; ++i)
    {
        unsigned char c = 0;
        ASSERT_TRUE(reader.read(c, 8));
        ASSERT_EQ(c, static_cast<unsigned char>(((static_cast<unsigned char>(data[2501 + i]) & 0x0F) << 4) |
                                                (static_cast<unsigned char>(data[2502 + i]) >> 4)));
    }
    ASSERT_TRUE(reader.read(rest, 4));
    EXPECT_FALSE(reader.read(nib, 1));
    EXPECT_TRUE(reader.eof());
}

TEST(BitStreamReaderTest, TruncatedAlignedOctetStringRaisesParseError)
{
    std::string data = "abc";
    BitStreamReader mem(data.data(), 3);
    std::string s;
    // At an octet boundary a string that is too long throws, unlike the unaligned read at the end
    // of this test.
    EXPECT_THROW(mem.read(s, 4), FISParseException);

    std::istringstream istr(data);
    BitStreamReader stream(istr);
    // A forged huge length must fail at the end of the input, not allocate it.
    EXPECT_THROW(stream.read(s, 0xFFFFFFF0u), FISParseException);

    BitStreamReader unaligned(data.data(), 3);
    bool b = false;
    unaligned.read(b);
    // One bit is gone, so 23 are left where three octets need 24; off an octet boundary this gives
    // false.
    EXPECT_FALSE(unaligned.read(s, 3));
}

TEST(BitStreamReaderTest, FailingStreamRaisesIOException)
{
    FailingBuf buf;
    std::istream istr(&buf);
    BitStreamReader reader(istr);
    unsigned char v = 0;
    // An istream turns an exception from its buffer into badbit without passing it on; the reader
    // must not take that for an ordinary end of input.
    EXPECT_THROW(reader.read(v, 8), Kivo::IOException);
}

TEST(BitStreamWriterTest, WritesBitsAtAnyPosition)
{
    // leadBits zero bits shift the value off the octet start. With three of them 0x1234 becomes
    // 00000010 01000110 10000000, the last five bits being fill. The value 5 in three bits is 101,
    // so filling gives 0xA0 with zeros and 0xBF with ones.
    struct Case
    {
        int leadBits;
        unsigned value;
        int numBits;
        bool fill;
        std::string expected;
    } cases[] = {
        {0, 0x1234, 16, false, bytes({0x12, 0x34})},
        {3, 0x1234, 16, false, bytes({0x02, 0x46, 0x80})},
        {0, 5, 3, false, bytes({0xA0})},
        {0, 5, 3, true, bytes({0xBF})},
        {7, 0xFFFFFFFF, 32, false, bytes({0x01, 0xFF, 0xFF, 0xFF, 0xFE})},
    };
    for (const auto& c : cases)
    {
        std::ostringstream ostr;
        {
            BitStreamWriter writer(ostr, c.fill);
            writer.writeBits(c.leadBits, false);
            writer.write(c.value, c.numBits);
            writer.complete();
        }
        EXPECT_EQ(ostr.str(), c.expected) << c.value << "/" << c.leadBits;
    }
}

TEST(BitStreamWriterTest, SixtyFourBitValuesAndOctetStrings)
{
    std::ostringstream ostr;
    BitStreamWriter writer(ostr, false);
    writer.write(static_cast<Kivo::UInt64>(0x0123456789ABCDEFull), 64);
    // One bit moves everything after it: the value's last bit lands at the top of an octet, and
    // 0x80 is split over 0xC0 and 0x00.
    writer.write(true);
    writer.write(static_cast<Kivo::UInt64>(0x0123456789ABCDEFull), 64);
    writer.write(std::string("\x80", 1));
    writer.complete();
    EXPECT_EQ(ostr.str(), bytes({0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF, 0x80, 0x91, 0xA2, 0xB3, 0xC4,
                                 0xD5, 0xE6, 0xF7, 0xC0, 0x00}));
}

TEST(BitStreamWriterTest, EmptyWritesAndCompletion)
{
    std::ostringstream ostr;
    BitStreamWriter writer(ostr, true);
    writer.write(std::string());
    // A null pointer and an empty string both write nothing, so the position stays at 0 and
    // complete has no octet to fill.
    writer.write(static_cast<const char*>(nullptr));
    writer.write("");
    writer.write("x", 0);
    EXPECT_EQ(writer.bitPos(), 0);
    writer.complete();
    EXPECT_EQ(ostr.str(), "");
    // The number of bits must be at least 1 and no more than the type holds.
    EXPECT_THROW(writer.write(static_cast<unsigned char>(1), 9), Kivo::AssertionViolationException);
    EXPECT_THROW(writer.write(1u, 0), Kivo::AssertionViolationException);

    std::ostringstream pending;
    {
        BitStreamWriter w(pending, true);
        w.write(static_cast<unsigned char>(0), 5);
        w.flush();
        // flush cannot send an unfinished octet; only completing it in the destructor does, with
        // three ones behind the five zeros: 0x07.
        EXPECT_EQ(pending.str(), "");
    }
    EXPECT_EQ(pending.str(), bytes({0x07}));
}

TEST(BitStreamWriterTest, StreamFailureRaisesIOException)
{
    std::ostringstream ostr;
    ostr.setstate(std::ios::badbit);
    BitStreamWriter writer(ostr, false);
    // Whole octets reach the failed stream at once, but a single bit waits in the writer, so its
    // failure shows only on completion.
    EXPECT_THROW(writer.write(std::string("abc")), Kivo::IOException);
    writer.write(true);
    EXPECT_THROW(writer.complete(), Kivo::IOException);
}

// A stream buffer without a put area: every octet goes through overflow().
class OctetSink : public std::streambuf
{
public:
    std::string octets;

protected:
    int_type overflow(int_type c) override
    {
        // overflow may be called with the end-of-file value, which carries no octet. not_eof turns
        // it into another value, as returning end-of-file would report a failure.
        if (!traits_type::eq_int_type(c, traits_type::eof()))
            octets += traits_type::to_char_type(c);
        return traits_type::not_eof(c);
    }
};

TEST(BitStreamWriterTest, HeldOctetsReachTheStreamWhenSent)
{
    std::ostringstream ostr;
    BitStreamWriter writer(ostr, false);
    writer.setHolding(true);
    writer.write(static_cast<unsigned char>(0xAB), 8);
    writer.write(true);
    // While holding, even the complete octet 0xAB stays in the writer until send.
    EXPECT_EQ(ostr.str(), "");
    writer.send();
    EXPECT_EQ(ostr.str(), bytes({0xAB})); // the partial octet stays
    // More than the writer's buffer holds goes on at once.
    std::string big(5000, 'z');
    // The waiting bit is filled up to 0x80, so 0xAB, 0x80 and 5000 letters make 5002 octets.
    writer.align(false);
    writer.write(big);
    EXPECT_EQ(ostr.str().size(), 5002u);
    writer.write(static_cast<unsigned char>(0x01), 8);
    writer.complete();
    EXPECT_EQ(ostr.str().substr(5002), bytes({0x01}));

    OctetSink sink;
    std::ostream out(&sink);
    {
        BitStreamWriter unbuffered(out, true);
        unbuffered.write(0x123456u, 24);
        unbuffered.write(std::string("ab"));
        unbuffered.write(false);
    }
    // The single zero bit is completed with ones by the destructor, which gives 0x7F.
    EXPECT_EQ(sink.octets, bytes({0x12, 0x34, 0x56, 'a', 'b', 0x7F}));
}

// A stream buffer whose put area is a heap block of a fixed size, emptied
// into octets when full, as a file's or socket's buffer is: a write past
// the block's end is caught by the address sanitizer.
class BlockSink : public std::streambuf
{
public:
    explicit BlockSink(std::size_t size) : _block(new char[size]), _size(size)
    {
        setp(_block.get(), _block.get() + size);
    }

    std::string octets()
    {
        drain();
        return _octets;
    }

protected:
    int_type overflow(int_type c) override
    {
        drain();
        // After drain the block is empty, so sputc stores the octet without coming back here. That
        // needs a block of at least one octet.
        if (!traits_type::eq_int_type(c, traits_type::eof()))
            sputc(traits_type::to_char_type(c));
        return traits_type::not_eof(c);
    }

private:
    void drain()
    {
        // The text between pbase and pptr is what has been written; setp then puts the write
        // position back to the block's start.
        _octets.append(pbase(), pptr());
        setp(_block.get(), _block.get() + _size);
    }

    std::unique_ptr<char[]> _block;
    std::size_t _size;
    std::string _octets;
};

TEST(BitStreamWriterTest, SentPiecesArriveWholeWhateverRoomTheStreamBufferHas)
{
    // Pieces of 1 to 40 octets sent one by one into put areas smaller than,
    // as large as and larger than a small send, and nearly full ones.
    std::string expected;
    for (std::size_t n = 1; n <= 40; ++n)
        for (std::size_t i = 0; i < n; ++i)
            expected += static_cast<char>('a' + (n + i) % 26);
    for (std::size_t size : {1, 7, 31, 32, 33, 64, 4096})
    {
        BlockSink sink(size);
        std::ostream out(&sink);
        BitStreamWriter writer(out, false);
        writer.setHolding(true);
        std::size_t at = 0;
        for (std::size_t n = 1; n <= 40; ++n)
        {
            writer.write(expected.data() + at, static_cast<unsigned>(n));
            writer.send();
            // Each piece starts where the last one ended; together they cover all 820 octets of
            // expected.
            at += n;
        }
        writer.complete();
        EXPECT_EQ(sink.octets(), expected) << "put area of " << size;
    }
}

TEST(BitStreamWriterTest, OctetsPastTheWrittenOnesStayAsTheyWere)
{
    // A string stream opened over some content writes over it from the
    // start; what lies past the octets written is still part of the string.
    const std::string content(48, '.');
    std::ostringstream ostr(content);
    {
        BitStreamWriter writer(ostr, false);
        writer.setHolding(true);
        writer.write(std::string("abc"));
        writer.send();
        // 0x41 is 'A'. The second send must go on at offset 3, not start over.
        writer.write(0x41u, 8);
        writer.send();
    }
    EXPECT_EQ(ostr.str(), "abcA" + content.substr(4));
}

TEST(BitStreamTest, ReaderReadsWhatWriterWrote)
{
    std::ostringstream ostr;
    {
        BitStreamWriter writer(ostr, false);
        // Each value has its top bit set, so a wrong width or shift shows: n = 4 gives 1000, and n
        // = 64 has its lowest bit set as well.
        for (int n = 1; n <= 64; ++n)
            writer.write(static_cast<Kivo::UInt64>(0x8000000000000001ull >> (64 - n)), n);
    }
    // The writer is gone by now, so everything it held is in the stream. The widths add up to 2080
    // bits, exactly 260 octets.
    std::string data = ostr.str();
    BitStreamReader reader(data.data(), static_cast<unsigned>(data.size()));
    for (int n = 1; n <= 64; ++n)
    {
        Kivo::UInt64 v = 0;
        ASSERT_TRUE(reader.read(v, n));
        EXPECT_EQ(v, 0x8000000000000001ull >> (64 - n)) << n;
    }
}

} // namespace
