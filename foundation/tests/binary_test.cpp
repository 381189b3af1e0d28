/*
 * Checks the binary reader and writer byte for byte, along with the byte flipping beneath them.
 * Early tests compare output with spelled-out bytes and feed the reader malformed or truncated
 * input, expecting errors in the stream state. Later ones share a table: writeTable() puts out a
 * mark and a fixed run of values, and readTable() takes them back in the same order into a
 * TableRead that also keeps the final stream state. That table is then passed through plain
 * streams, tied streams and very small buffers, and the results must agree. Any change to the
 * order in one of the two functions has to be made in the other.
 */
#include "kivo/asciiencoding.h"
#include "kivo/binaryreader.h"
#include "kivo/binarywriter.h"
#include "kivo/byteorder.h"
#include "kivo/exception.h"
#include "kivo/latin1encoding.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <sstream>
#include <vector>

using namespace Kivo;

namespace
{

// Builds a string from byte values given as ints, so zero bytes and values above 127 can be listed
// without a literal ending early or needing casts.
std::string bytes(std::initializer_list<int> list)
{
    std::string s;
    for (int b : list)
        s += static_cast<char>(b);
    return s;
}

const BinaryWriter::StreamByteOrder hostOrder = ByteOrder::isBigEndianHost()
                                                    ? BinaryWriter::BIG_ENDIAN_BYTE_ORDER
                                                    : BinaryWriter::LITTLE_ENDIAN_BYTE_ORDER;

// Uses a fresh stream for each value, so the result holds that value's bytes and nothing else.
template <class T> std::string written(const T& value, BinaryWriter::StreamByteOrder order)
{
    std::ostringstream ostr;
    BinaryWriter writer(ostr, order);
    writer << value;
    return ostr.str();
}

} // namespace

TEST(ByteOrderTest, Flips)
{
    EXPECT_EQ(ByteOrder::flipBytes(UInt16(0x0102)), 0x0201);
    // The flipped pattern 0x8001 has its top bit set, so the signed result is negative; the low
    // byte 0x80 must not spread its sign while being moved.
    EXPECT_EQ(ByteOrder::flipBytes(Int16(0x0180)), Int16(static_cast<UInt16>(0x8001)));
    EXPECT_EQ(ByteOrder::flipBytes(UInt32(0x01020304)), 0x04030201u);
    EXPECT_EQ(ByteOrder::flipBytes(UInt64(0x0102030405060708ull)), 0x0807060504030201ull);
    // -2 is FF in seven bytes and FE in the lowest, so flipping brings FE to the top.
    EXPECT_EQ(ByteOrder::flipBytes(Int64(-2)), static_cast<Int64>(0xFEFFFFFFFFFFFFFFull));
    // Comparing memory instead of numbers makes this hold on hosts of either byte order.
    UInt32 net = ByteOrder::toNetwork(UInt32(0x01020304));
    EXPECT_EQ(std::memcmp(&net, "\x01\x02\x03\x04", 4), 0);
    UInt16 net16 = ByteOrder::toNetwork(UInt16(0x0102));
    EXPECT_EQ(std::memcmp(&net16, "\x01\x02", 2), 0);
    EXPECT_EQ(ByteOrder::fromNetwork(net), 0x01020304u);
}

TEST(BinaryWriterTest, SevenBitEncodingIsExact)
{
    // Each byte carries seven bits, lowest first, and its top bit says that another follows. For
    // 300 the low seven bits are 0x2C, written as 0xAC with the top bit set, and the remaining 2
    // is written as 0x02.
    struct Case
    {
        UInt64 value;
        std::string encoded;
    };
    // The values sit on both sides of the points where the length grows: 127 takes one byte and
    // 128 two, 16383 two and 16384 three, 0x0FFFFFFF four and 0x10000000 five.
    const Case cases32[] = {
        {0, bytes({0x00})},
        {127, bytes({0x7F})},
        {128, bytes({0x80, 0x01})},
        {300, bytes({0xAC, 0x02})},
        {16383, bytes({0xFF, 0x7F})},
        {16384, bytes({0x80, 0x80, 0x01})},
        {0x0FFFFFFF, bytes({0xFF, 0xFF, 0xFF, 0x7F})},
        {0x10000000, bytes({0x80, 0x80, 0x80, 0x80, 0x01})},
        {0xFFFFFFFF, bytes({0xFF, 0xFF, 0xFF, 0xFF, 0x0F})},
    };
    // Bit 32 is bit 4 of the fifth group, hence 0x10 there. Nine groups hold 63 bits, so a value
    // with bit 63 set needs a tenth byte, in which only the lowest bit is used.
    const Case cases64[] = {
        {0, bytes({0x00})},
        {0x100000000ull, bytes({0x80, 0x80, 0x80, 0x80, 0x10})},
        {0x7FFFFFFFFFFFFFFFull, bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F})},
        {0x8000000000000000ull, bytes({0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x01})},
        {0xFFFFFFFFFFFFFFFFull, bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01})},
    };
    for (const Case& c : cases32)
    {
        SCOPED_TRACE(c.value);
        std::ostringstream ostr;
        BinaryWriter(ostr).write7BitEncoded(static_cast<UInt32>(c.value));
        EXPECT_EQ(ostr.str(), c.encoded);
        std::istringstream istr(c.encoded);
        BinaryReader reader(istr);
        // Starts at a value that is in neither table, so a read that leaves it untouched is
        // noticed.
        UInt32 value = 12345;
        reader.read7BitEncoded(value);
        EXPECT_EQ(value, c.value);
        EXPECT_FALSE(istr.fail());
        // The decoder must have taken every byte; the check of fail() shows that it did not try to
        // read past them.
        EXPECT_EQ(istr.peek(), EOF);
    }
    // The 64-bit form writes values of 32 bits the same way.
    const Case* tables64[] = {cases32, cases64};
    const size_t sizes[] = {sizeof(cases32) / sizeof(Case), sizeof(cases64) / sizeof(Case)};
    for (int t = 0; t < 2; ++t)
    {
        for (size_t i = 0; i < sizes[t]; ++i)
        {
            const Case& c = tables64[t][i];
            SCOPED_TRACE(c.value);
            std::ostringstream ostr;
            BinaryWriter(ostr).write7BitEncoded(c.value);
            EXPECT_EQ(ostr.str(), c.encoded);
            std::istringstream istr(c.encoded);
            UInt64 value = 12345;
            BinaryReader(istr).read7BitEncoded(value);
            EXPECT_EQ(value, c.value);
            EXPECT_FALSE(istr.fail());
        }
    }
}

TEST(BinaryReaderTest, SevenBitEncodingFromAPeerIsBounded)
{
    struct Case
    {
        const char* what;
        std::string encoded;
        bool fails32;
        bool fails64;
    };
    // The fifth byte starts at bit 28, so for 32 bits only its low four bits fit: 0x0F passes,
    // while 0x1F also sets bit 32. The tenth byte starts at bit 63 and has room for one bit, so
    // 0x02 is too much even for 64. The eleven-byte case fails because its tenth byte, 0x81, still
    // announces another.
    const Case cases[] = {
        {"sixth byte for 32 bits", bytes({0x80, 0x80, 0x80, 0x80, 0x80, 0x01}), true, false},
        {"bits beyond 32 in the fifth byte", bytes({0xFF, 0xFF, 0xFF, 0xFF, 0x1F}), true, false},
        {"eleventh byte", bytes({0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x81, 0x00}), true,
         true},
        {"bits beyond 64 in the tenth byte",
         bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x02}), true, true},
        {"endless continuation", std::string(1000, '\x80'), true, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::istringstream istr32(c.encoded);
        UInt32 v32;
        BinaryReader(istr32).read7BitEncoded(v32);
        // Bad encodings are reported through the stream's fail state, not by an exception.
        EXPECT_EQ(istr32.fail(), c.fails32);
        std::istringstream istr64(c.encoded);
        UInt64 v64;
        BinaryReader(istr64).read7BitEncoded(v64);
        EXPECT_EQ(istr64.fail(), c.fails64);
    }
    // Cut off after a continuation byte: the bits gathered so far.
    std::istringstream istr(bytes({0xFF, 0x81}));
    UInt32 value;
    BinaryReader(istr).read7BitEncoded(value);
    // 0xFF contributes 0x7F and 0x81 contributes one bit at position 7, which makes 255.
    EXPECT_EQ(value, 0x7Fu | (1u << 7));
    EXPECT_TRUE(istr.eof());
}

TEST(BinaryWriterTest, ByteOrders)
{
    using W = BinaryWriter;
    struct Case
    {
        const char* what;
        std::string big;
        std::string little;
    };
    const Case cases[] = {
        {"int", written(0x01020304, W::BIG_ENDIAN_BYTE_ORDER),
         written(0x01020304, W::LITTLE_ENDIAN_BYTE_ORDER)},
        {"short", written(short(0x0102), W::NETWORK_BYTE_ORDER),
         written(short(0x0102), W::LITTLE_ENDIAN_BYTE_ORDER)},
        {"char", written('x', W::NETWORK_BYTE_ORDER), written('x', W::LITTLE_ENDIAN_BYTE_ORDER)},
        {"double", written(1.0, W::NETWORK_BYTE_ORDER), written(1.0, W::LITTLE_ENDIAN_BYTE_ORDER)},
        {"float", written(1.0f, W::NETWORK_BYTE_ORDER), written(1.0f, W::LITTLE_ENDIAN_BYTE_ORDER)},
        {"long", written(-2L, W::NETWORK_BYTE_ORDER), written(-2L, W::LITTLE_ENDIAN_BYTE_ORDER)},
        {"Int64", written(Int64(0x0102030405060708), W::NETWORK_BYTE_ORDER),
         written(Int64(0x0102030405060708), W::LITTLE_ENDIAN_BYTE_ORDER)},
    };
    // Rows are matched to those above by position, so both tables must keep the same order. The
    // floating point rows are the IEEE 754 patterns of 1.0, and long takes four bytes whatever its
    // size in memory.
    const Case expected[] = {
        {"int", bytes({1, 2, 3, 4}), bytes({4, 3, 2, 1})},
        {"short", bytes({1, 2}), bytes({2, 1})},
        {"char", "x", "x"},
        {"double", bytes({0x3F, 0xF0, 0, 0, 0, 0, 0, 0}), bytes({0, 0, 0, 0, 0, 0, 0xF0, 0x3F})},
        {"float", bytes({0x3F, 0x80, 0, 0}), bytes({0, 0, 0x80, 0x3F})},
        {"long", bytes({0xFF, 0xFF, 0xFF, 0xFE}), bytes({0xFE, 0xFF, 0xFF, 0xFF})},
        {"Int64", bytes({1, 2, 3, 4, 5, 6, 7, 8}), bytes({8, 7, 6, 5, 4, 3, 2, 1})},
    };
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i)
    {
        SCOPED_TRACE(cases[i].what);
        EXPECT_EQ(cases[i].big, expected[i].big);
        EXPECT_EQ(cases[i].little, expected[i].little);
    }
    EXPECT_EQ(written(0x01020304, W::NATIVE_BYTE_ORDER), written(0x01020304, hostOrder));
    EXPECT_EQ(written(true, W::NATIVE_BYTE_ORDER), bytes({1}));
    EXPECT_EQ(written(false, W::NATIVE_BYTE_ORDER), bytes({0}));
    // An empty string is just its length byte, zero.
    EXPECT_EQ(written(std::string(), W::NATIVE_BYTE_ORDER), bytes({0}));
}

TEST(BinaryReaderTest, SwitchesByteOrderAfterAMarkInTheOtherOrder)
{
    for (auto writerOrder : {BinaryWriter::BIG_ENDIAN_BYTE_ORDER, BinaryWriter::LITTLE_ENDIAN_BYTE_ORDER})
    {
        std::stringstream stream;
        BinaryWriter writer(stream, writerOrder);
        // The mark has to come first, since the reader settles its byte order before it interprets
        // any value.
        writer.writeBOM();
        writer << 42 << Int64(-7) << 2.5;
        const std::string data = stream.str();
        EXPECT_EQ(data.substr(0, 2), writerOrder == BinaryWriter::BIG_ENDIAN_BYTE_ORDER
                                         ? bytes({0xFE, 0xFF})
                                         : bytes({0xFF, 0xFE}));
        // Some of these orders match the writer's and some do not, so the reader has to switch in
        // one case and stay as it is in the other.
        for (auto readerOrder : {BinaryReader::NATIVE_BYTE_ORDER, BinaryReader::NETWORK_BYTE_ORDER,
                                 BinaryReader::LITTLE_ENDIAN_BYTE_ORDER})
        {
            std::istringstream istr(data);
            BinaryReader reader(istr, readerOrder);
            reader.readBOM();
            int i = 0;
            Int64 l = 0;
            double d = 0;
            reader >> i >> l >> d;
            EXPECT_EQ(i, 42);
            EXPECT_EQ(l, -7);
            EXPECT_EQ(d, 2.5);
            EXPECT_TRUE(reader.good());
        }
    }
    // A mark cut short leaves the order alone.
    std::istringstream istr(bytes({0xFE}));
    BinaryReader reader(istr, BinaryReader::NATIVE_BYTE_ORDER);
    reader.readBOM();
    // Only one of the two bytes was there, so the stream has failed.
    EXPECT_FALSE(reader.good());
}

TEST(BinaryReaderTest, RoundTripOfEveryTypeInBothOrders)
{
    for (auto order : {BinaryWriter::NATIVE_BYTE_ORDER, BinaryWriter::NETWORK_BYTE_ORDER,
                       BinaryWriter::LITTLE_ENDIAN_BYTE_ORDER})
    {
        std::stringstream stream;
        BinaryWriter writer(stream, order);
        // Limits of the types are used where sign or width could get lost. The string with a nul
        // is built with its length of 13, as it would otherwise end after "text".
        writer << true << false << 'c' << static_cast<signed char>(-5) << static_cast<unsigned char>(250)
               << static_cast<short>(-12345) << static_cast<unsigned short>(54321)
               << std::numeric_limits<int>::min() << std::numeric_limits<unsigned int>::max()
               << static_cast<long>(std::numeric_limits<Int32>::min())
               << static_cast<unsigned long>(std::numeric_limits<UInt32>::max())
               << std::numeric_limits<Int64>::min() << std::numeric_limits<UInt64>::max() << -1.5e-10f
               << 3.141592653589793 << std::string("text\0with nul", 13) << "C string" << std::string();
        writer.write7BitEncoded(UInt32(300));
        writer.write7BitEncoded(UInt64(1) << 40);
        // Raw bytes carry no length, so the reads below must ask for exactly what was written:
        // three bytes here, and two of "xyz" in the next call.
        writer.writeRaw("raw");
        writer.writeRaw("xyz", 2);
        writer.flush();

        // The cast relies on both classes giving the same numbers to the same byte orders.
        BinaryReader reader(stream, static_cast<BinaryReader::StreamByteOrder>(order));
        // The variables start at values other than those expected, b2 at true and s3 at "x" for
        // instance, so a skipped read cannot pass.
        bool b1 = false, b2 = true;
        char c = 0;
        signed char sc = 0;
        unsigned char uc = 0;
        short s = 0;
        unsigned short us = 0;
        int i = 0;
        unsigned int ui = 0;
        long l = 0;
        unsigned long ul = 0;
        Int64 i64 = 0;
        UInt64 u64 = 0;
        float f = 0;
        double d = 0;
        std::string s1, s2, s3 = "x", raw;
        UInt32 v32 = 0;
        UInt64 v64 = 0;
        char buffer[2];
        reader >> b1 >> b2 >> c >> sc >> uc >> s >> us >> i >> ui >> l >> ul >> i64 >> u64 >> f >> d >> s1 >>
            s2 >> s3;
        reader.read7BitEncoded(v32);
        reader.read7BitEncoded(v64);
        reader.readRaw(3, raw);
        reader.readRaw(buffer, 2);
        ASSERT_TRUE(reader.good());
        EXPECT_TRUE(b1);
        EXPECT_FALSE(b2);
        EXPECT_EQ(c, 'c');
        EXPECT_EQ(sc, -5);
        EXPECT_EQ(uc, 250);
        EXPECT_EQ(s, -12345);
        EXPECT_EQ(us, 54321);
        EXPECT_EQ(i, std::numeric_limits<int>::min());
        EXPECT_EQ(ui, std::numeric_limits<unsigned int>::max());
        EXPECT_EQ(l, std::numeric_limits<Int32>::min());
        EXPECT_EQ(ul, std::numeric_limits<UInt32>::max());
        EXPECT_EQ(i64, std::numeric_limits<Int64>::min());
        EXPECT_EQ(u64, std::numeric_limits<UInt64>::max());
        EXPECT_EQ(f, -1.5e-10f);
        EXPECT_EQ(d, 3.141592653589793);
        EXPECT_EQ(s1, std::string("text\0with nul", 13));
        EXPECT_EQ(s2, "C string");
        EXPECT_EQ(s3, "");
        EXPECT_EQ(v32, 300u);
        EXPECT_EQ(v64, UInt64(1) << 40);
        EXPECT_EQ(raw, "raw");
        EXPECT_EQ(std::string(buffer, 2), "xy");
        // Nothing may be left over: a type read with fewer bytes than were written would show here
        // even if its value looked right.
        EXPECT_EQ(stream.peek(), EOF);
        // long is 4 bytes on the wire.
        EXPECT_EQ(written(1L, order).size(), 4u);
        EXPECT_EQ(written(1UL, order).size(), 4u);
    }
}

TEST(BinaryWriterTest, LongOutsideThirtyTwoBitsIsAnError)
{
    std::ostringstream ostr;
    BinaryWriter writer(ostr);
    // The sum is formed before << is applied, in long, so the writer is handed 2147483648, one
    // more than four signed bytes can hold.
    EXPECT_THROW(writer << static_cast<long>(std::numeric_limits<Int32>::max()) + 1, RangeException);
    EXPECT_THROW(writer << static_cast<long>(std::numeric_limits<Int32>::min()) - 1, RangeException);
    EXPECT_THROW(writer << static_cast<unsigned long>(std::numeric_limits<UInt32>::max()) + 1,
                 RangeException);
    // The range is checked before anything is put out, so a refused value leaves no partial bytes
    // behind.
    EXPECT_EQ(ostr.str(), "");
    EXPECT_THROW(writer << static_cast<const char*>(nullptr), NullPointerException);
}

TEST(BinaryReaderTest, TruncatedInput)
{
    {
        // Announced 4 GiB, three bytes follow: those three, then failure,
        // and no memory reserved for the announced length.
        std::istringstream istr(bytes({0xFF, 0xFF, 0xFF, 0xFF, 0x0F, 'a', 'b', 'c'}));
        BinaryReader reader(istr);
        std::string value;
        reader >> value;
        EXPECT_EQ(value, "abc");
        // Stays below 1 MiB, which shows that memory grows with the data received and not with the
        // announced length.
        EXPECT_LT(value.capacity(), 1u << 20);
        EXPECT_FALSE(reader.good());
    }
    {
        // The length itself is bad: nothing is read.
        std::istringstream istr(bytes({0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 'a'}));
        // The fifth length byte, 0x7F, has bits beyond 32. The old content is dropped all the
        // same, so a caller never keeps a stale value after a failed read.
        BinaryReader reader(istr);
        std::string value = "old";
        reader >> value;
        EXPECT_EQ(value, "");
        EXPECT_FALSE(reader.good());
    }
    {
        std::istringstream istr("abc");
        BinaryReader reader(istr);
        std::string value;
        // Asking for more than there is gives back what was found and sets the fail state.
        reader.readRaw(5, value);
        EXPECT_EQ(value, "abc");
        EXPECT_TRUE(istr.fail());
    }
    {
        std::istringstream istr(bytes({0x02}));
        BinaryReader reader(istr);
        bool b = false;
        reader >> b;
        // Any byte other than zero counts as true, not only 1. The second read then meets the end
        // of the input.
        EXPECT_TRUE(b);
        reader >> b;
        EXPECT_FALSE(reader.good());
    }
}

TEST(BinaryWriterTest, StringsAreConvertedThroughTheGivenEncoding)
{
    ASCIIEncoding ascii;
    Latin1Encoding latin1;
    std::ostringstream ostr;
    BinaryWriter writer(ostr, ascii, BinaryWriter::NATIVE_BYTE_ORDER);
    // Strings in memory are UTF-8: the two bytes C3 A9 form one character, as do the three bytes
    // E2 82 AC. ASCII has neither, so each becomes a single question mark, and four bytes shrink
    // to three in the first string.
    writer << std::string("a\xC3\xA9z") << "\xE2\x82\xAC";
    // The length prefix counts the converted bytes.
    EXPECT_EQ(ostr.str(), bytes({3, 'a', '?', 'z', 1, '?'}));

    // The prefix 2 counts bytes in Latin-1. E9 turns into the two bytes C3 A9, so the resulting
    // string is three bytes long.
    std::istringstream istr(bytes({2, 0xE9, 'x'}));
    BinaryReader reader(istr, latin1);
    std::string value;
    reader >> value;
    EXPECT_EQ(value, "\xC3\xA9x");
}

namespace
{

// Writes a table of values: strings (empty, with a nul, longer than a
// 7-bit length byte), big, small and negative numbers, 7-bit forms.
void writeTable(BinaryWriter& writer)
{
    // readTable() creates its reader without naming a byte order and depends on this mark to find
    // the one used here.
    writer.writeBOM();
    // The length 200 no longer fits into seven bits and is written as 0xC8, 0x01.
    writer << std::string() << std::string("a\0b", 3) << std::string(200, 'x') << "tcp/Calculator/calc1";
    writer << true << false << 'z' << static_cast<signed char>(-128) << static_cast<unsigned char>(255);
    writer << static_cast<short>(-1) << std::numeric_limits<int>::min() << std::numeric_limits<int>::max()
           << 0x01020304u << std::numeric_limits<Int64>::min() << std::numeric_limits<UInt64>::max() << -0.0f
           << 1e300;
    for (UInt32 v : {0u, 127u, 128u, 16383u, 16384u, 0xFFFFFFFFu})
        writer.write7BitEncoded(v);
    writer.write7BitEncoded(std::numeric_limits<UInt64>::max());
    // Has no length in front; readTable() asks for these four bytes by number.
    writer.writeRaw("!msg");
}

// Holds everything read plus the stream state, so two ways of reading can be compared as a whole.
// After a failure, the fields that were not reached keep the starting values given here, which
// makes cut inputs comparable too.
struct TableRead
{
    std::string s1, s2, s3, s4;
    bool b1 = false, b2 = true;
    char c = 0;
    signed char sc = 0;
    unsigned char uc = 0;
    short sh = 0;
    int i1 = 0, i2 = 0;
    unsigned int u = 0;
    Int64 i64 = 0;
    UInt64 u64 = 0, v64 = 0;
    float f = 1;
    double d = 0;
    UInt32 v[6] = {};
    std::string tag;
    std::ios::iostate state = std::ios::goodbit;

    bool operator==(const TableRead& o) const
    {
        // The float is compared by its bytes because -0.0f == 0.0f holds, and a lost sign would go
        // unseen.
        return s1 == o.s1 && s2 == o.s2 && s3 == o.s3 && s4 == o.s4 && b1 == o.b1 && b2 == o.b2 && c == o.c &&
               sc == o.sc && uc == o.uc && sh == o.sh && i1 == o.i1 && i2 == o.i2 && u == o.u &&
               i64 == o.i64 && u64 == o.u64 && v64 == o.v64 && std::memcmp(&f, &o.f, sizeof f) == 0 &&
               d == o.d && std::equal(v, v + 6, o.v) && tag == o.tag && state == o.state;
    }
};

// Reads in exactly the order of writeTable() and carries on after a failure, so the later reads
// are also tested on a failed stream.
TableRead readTable(std::istream& istr)
{
    TableRead t;
    BinaryReader reader(istr);
    reader.readBOM();
    reader >> t.s1 >> t.s2 >> t.s3 >> t.s4 >> t.b1 >> t.b2 >> t.c >> t.sc >> t.uc >> t.sh >> t.i1 >> t.i2 >>
        t.u >> t.i64 >> t.u64 >> t.f >> t.d;
    for (UInt32& v : t.v)
        reader.read7BitEncoded(v);
    reader.read7BitEncoded(t.v64);
    reader.readRaw(4, t.tag);
    // Taken last, when every read has had its chance to change the state.
    t.state = istr.rdstate();
    return t;
}

// A buffer whose every transfer fails with an exception.
class ThrowingBuf : public std::streambuf
{
protected:
    // No get or put area is ever set, so the first byte in either direction ends up in one of
    // these two functions.
    int_type overflow(int_type) override { throw IOException("cannot write"); }
    int_type underflow() override { throw IOException("cannot read"); }
};

} // namespace

// The reader and writer move bytes through the stream buffer directly when
// the stream is in a plain state, and through the stream's own functions
// otherwise (a tied stream, an exception mask): both give the same bytes,
// values and stream states, whole or cut short anywhere.
TEST(BinaryReaderTest, DirectBufferAccessAgreesWithTheStreamFunctions)
{
    std::ostringstream tie;
    std::ostringstream direct;
    std::ostringstream throughStream;
    // The tie is there only to take the stream out of its plain state; nothing is expected to be
    // written to the tied stream.
    throughStream.tie(&tie);
    for (auto* pStream : {static_cast<std::ostream*>(&direct), static_cast<std::ostream*>(&throughStream)})
    {
        BinaryWriter writer(*pStream, BinaryWriter::NETWORK_BYTE_ORDER);
        writeTable(writer);
    }
    const std::string wire = direct.str();
    ASSERT_EQ(wire, throughStream.str());
    // The cuts below subtract from the size and assume that 150 lies inside the table, so it must
    // not shrink too far.
    ASSERT_GT(wire.size(), 250u);

    // Byte 1 splits the mark, 3 ends after the empty string, and 150 falls inside the string of
    // 200. Taking 60 off ends the input just before the unsigned number, and taking 3 off leaves
    // one byte of the closing tag.
    for (std::size_t cut : {wire.size(), std::size_t(0), std::size_t(1), std::size_t(3), std::size_t(150),
                            wire.size() - 60, wire.size() - 3})
    {
        std::istringstream plain(wire.substr(0, cut));
        std::istringstream tied(wire.substr(0, cut));
        tied.tie(&tie);
        const TableRead a = readTable(plain);
        const TableRead b = readTable(tied);
        EXPECT_TRUE(a == b) << "input cut at " << cut;
        // Only the whole input may end in a good state. It does not even set eofbit, because no
        // read goes beyond the last byte.
        EXPECT_EQ(a.state == std::ios::goodbit, cut == wire.size()) << "input cut at " << cut;
    }
    std::istringstream whole(wire);
    const TableRead t = readTable(whole);
    EXPECT_EQ(t.s3, std::string(200, 'x'));
    EXPECT_EQ(t.s4, "tcp/Calculator/calc1");
    EXPECT_EQ(t.i1, std::numeric_limits<int>::min());
    EXPECT_EQ(t.u, 0x01020304u);
    EXPECT_EQ(t.v64, std::numeric_limits<UInt64>::max());
    EXPECT_EQ(t.tag, "!msg");
}

TEST(BinaryReaderTest, AFailingBufferLeavesTheStreamBadAsTheStreamFunctionsDo)
{
    ThrowingBuf buf;
    for (bool masked : {false, true})
    {
        // Streams are created anew in each pass, so the bad state and the mask of one do not reach
        // the other.
        std::ostream out(&buf);
        std::istream in(&buf);
        BinaryWriter writer(out);
        BinaryReader reader(in);
        int value = 0;
        if (masked)
        {
            // With badbit in the mask the buffer's own exception comes through.
            out.exceptions(std::ios::badbit);
            in.exceptions(std::ios::badbit);
            EXPECT_THROW(writer << 1, IOException);
            EXPECT_THROW(reader >> value, IOException);
        }
        else
        {
            // Without the mask the exception is absorbed and remains visible only as badbit.
            EXPECT_NO_THROW(writer << 1);
            EXPECT_NO_THROW(reader >> value);
        }
        EXPECT_TRUE(out.bad());
        EXPECT_TRUE(in.bad());
        // A failing source must not be mistaken for one that has simply ended.
        EXPECT_FALSE(in.eof());
    }
}

TEST(BinaryReaderTest, ASourceThatPromisesMoreThanItHasEndsTheRead)
{
    // A buffer may count what its source still holds (showmanyc) and then
    // find nothing when it reads: the number is not made up, and the
    // stream reports the end as its own read would.
    struct PromisingBuf : std::streambuf
    {
        // Promises 64 bytes, more than an Int32 needs, while underflow() delivers none, so a
        // reader that trusted the count alone would go wrong.
        std::streamsize showmanyc() override { return 64; }
        int_type underflow() override { return traits_type::eof(); }
    } buf;
    std::istream in(&buf);
    BinaryReader reader(in);
    Int32 value = 7;
    reader >> value;
    EXPECT_TRUE(in.fail());
    EXPECT_TRUE(in.eof());
    EXPECT_FALSE(reader.good());
}

namespace
{

// A buffer with get and put areas of only a few bytes over a string, so
// that values straddle the end of what is buffered: the reader and writer
// copy whole runs only when the area holds them. The areas are exactly
// their width on the heap, and a put position found past the end of its
// area is recorded.
class NarrowBuf : public std::streambuf
{
public:
    // The width must be at least 1, as underflow() reads the first byte of the area. Only the put
    // area is set here; the get area stays empty, so the first read calls underflow().
    NarrowBuf(std::string input, std::size_t width) : _input(std::move(input)), _area(width)
    {
        setp(_area.data(), _area.data() + _area.size());
    }

    // Collects what still sits in the put area before returning everything written so far.
    std::string output()
    {
        sync();
        return _output;
    }
    // The flag is updated in sync(), so it covers all writes only after output() has been called.
    bool overrun() const { return _overrun; }

protected:
    int_type underflow() override
    {
        if (_read == _input.size())
            return traits_type::eof();
        // Input of five bytes with a width of three arrives as three bytes and then two.
        const std::size_t n = std::min(_area.size(), _input.size() - _read);
        std::copy_n(_input.data() + _read, n, _area.data());
        // Counts the bytes placed in the area, which may be ahead of those the stream has
        // consumed.
        _read += n;
        setg(_area.data(), _area.data(), _area.data() + n);
        // The conversion keeps a byte of 0xFF distinct from the end marker.
        return traits_type::to_int_type(_area[0]);
    }
    int_type overflow(int_type c) override
    {
        // Empties the full area first, so that c, which is appended directly, lands behind the
        // bytes written before it.
        sync();
        if (!traits_type::eq_int_type(c, traits_type::eof()))
            _output += traits_type::to_char_type(c);
        return traits_type::not_eof(c);
    }
    int sync() override
    {
        if (pptr() > epptr())
            _overrun = true;
        // Taking the smaller pointer keeps the copy inside the area even when the put position has
        // run past its end.
        _output.append(pbase(), static_cast<std::size_t>(std::min(pptr(), epptr()) - pbase()));
        setp(_area.data(), _area.data() + _area.size());
        return 0;
    }

private:
    std::string _input;
    std::string _output;
    // Serves as both get and put area, so one object is used either for reading or for writing,
    // not for both.
    std::vector<char> _area;
    std::size_t _read = 0;
    bool _overrun = false;
};

} // namespace

TEST(BinaryReaderTest, ValuesThatStraddleTheBufferedBytesAreWholeBothWays)
{
    std::ostringstream reference;
    {
        BinaryWriter writer(reference, BinaryWriter::NETWORK_BYTE_ORDER);
        writeTable(writer);
    }
    const std::string wire = reference.str();
    std::istringstream whole(wire);
    const TableRead expected = readTable(whole);
    // Widths up to 7 cannot hold an eight-byte number and the smallest not even an int, while 64
    // holds any number but not the string of 200. Odd widths also make the splits fall at changing
    // places within the values.
    for (std::size_t width : {1u, 2u, 3u, 5u, 7u, 9u, 64u})
    {
        NarrowBuf writeBuf(std::string(), width);
        std::ostream out(&writeBuf);
        {
            BinaryWriter writer(out, BinaryWriter::NETWORK_BYTE_ORDER);
            writeTable(writer);
        }
        // Has to come before the overrun check, because output() performs the last sync.
        EXPECT_EQ(writeBuf.output(), wire) << "area of " << width;
        EXPECT_FALSE(writeBuf.overrun()) << "area of " << width;

        NarrowBuf readBuf(wire, width);
        std::istream in(&readBuf);
        EXPECT_TRUE(readTable(in) == expected) << "area of " << width;
    }
}
