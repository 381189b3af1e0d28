/*
 * Tests the stream buffer base classes through small fake devices, and the checked array Buffer. A
 * test drives a standard stream, which calls the buffer, which calls the device's read and write
 * functions; the device logs those calls, so the tests can check how data is split into blocks as
 * well as what arrives. Many tests run for both buffered templates, one with a single block for
 * one direction at a time and one with a block for each direction. Failed operations leave error
 * bits in the stream, so tests clear it before going on.
 */
#include "kivo/buffer.h"
#include "kivo/bufferedbidirectionalstreambuf.h"
#include "kivo/bufferedstreambuf.h"
#include "kivo/exception.h"
#include "kivo/unbufferedstreambuf.h"

#include <gtest/gtest.h>

#include <deque>
#include <istream>
#include <ostream>
#include <string>
#include <vector>

using namespace Kivo;

namespace
{

// A device that delivers its input in the given chunks (one per refill) and
// records every block written to it; writes fail while `failWrites` is set.
template <class StreamBuf> class ChunkDeviceBuf : public StreamBuf
{
public:
    ChunkDeviceBuf(std::streamsize bufferSize, std::ios::openmode mode, std::vector<std::string> chunks = {})
        : StreamBuf(bufferSize, mode), _chunks(chunks.begin(), chunks.end())
    {
    }

    std::vector<std::string> writes;
    // Holds the requested lengths, not the delivered ones, and includes the request that finds no
    // more input.
    std::vector<std::streamsize> readLengths;
    bool failWrites = false;

    // The next two functions open up members that outside code cannot call on the buffer.
    void setModeForTest(std::ios::openmode mode) { this->setMode(mode); }
    void resetForTest() { this->resetBuffers(); }

private:
    // Returns 0 at the end of the input. A request for 6 against a chunk of 4 delivers 4, so short
    // reads happen without meaning the end.
    int readFromDevice(char* buffer, std::streamsize length) override
    {
        readLengths.push_back(length);
        if (_chunks.empty())
            return 0;
        // A chunk larger than the request is delivered over several calls.
        std::string& chunk = _chunks.front();
        std::size_t n = chunk.copy(buffer, static_cast<std::size_t>(length));
        chunk.erase(0, n);
        if (chunk.empty())
            _chunks.pop_front();
        return static_cast<int>(n);
    }

    int writeToDevice(const char* buffer, std::streamsize length) override
    {
        // One character less than asked for is a short write, which the buffer has to treat as a
        // failure.
        if (failWrites)
            return static_cast<int>(length) - 1;
        writes.emplace_back(buffer, static_cast<std::size_t>(length));
        return static_cast<int>(length);
    }

    std::deque<std::string> _chunks;
};

template <class T> class BufferedStreamBufTest : public ::testing::Test
{
};

using BufferedTemplates = ::testing::Types<BufferedStreamBuf, BufferedBidirectionalStreamBuf>;
TYPED_TEST_SUITE(BufferedStreamBufTest, BufferedTemplates);

// Stops on the first failed read, which leaves the end and fail bits set; a caller that goes on
// using the stream has to clear them.
std::string readAll(std::istream& istr)
{
    std::string result;
    char c;
    while (istr.get(c))
        result += c;
    return result;
}

} // namespace

// On a refill the last characters already read, four at most, are kept in front of the new ones.
// After "ab" and a refill with "cdef", two can be put back and a third cannot.
TYPED_TEST(BufferedStreamBufTest, KeepsUpToFourCharactersOfPutBackAcrossARefill)
{
    struct Case
    {
        std::vector<std::string> chunks;
        int consumedBeforeRefill;
        int putBacks; // that succeed right after the refill
    };
    const Case cases[] = {
        {{"abcdef", "ghij"}, 6, 4},
        {{"abcd", "efgh"}, 4, 4},
        {{"ab", "cdef"}, 2, 2},
        {{"a", "bcde"}, 1, 1},
    };
    for (const Case& c : cases)
    {
        ChunkDeviceBuf<TypeParam> buf(10, std::ios::in, c.chunks);
        std::istream istr(&buf);
        std::string consumed;
        for (int i = 0; i < c.consumedBeforeRefill; ++i)
            consumed += static_cast<char>(istr.get());
        // Peeking forces the refill without consuming anything, so the put-backs start exactly at
        // the border between the two chunks.
        ASSERT_NE(istr.peek(), EOF); // the refill
        std::string putBack;
        for (int i = 0; i < c.putBacks; ++i)
        {
            ASSERT_TRUE(istr.unget()) << consumed << " put back " << i;
            // Characters come back last first, so each goes to the front: after 'f', 'e', 'd', 'c'
            // the string is "cdef".
            putBack.insert(putBack.begin(), static_cast<char>(istr.peek()));
        }
        EXPECT_EQ(putBack, consumed.substr(consumed.size() - c.putBacks));
        EXPECT_FALSE(istr.unget()) << "one more than the put-back area holds";
        istr.clear();
        // Reading on gives the characters put back and then the whole second chunk, so the refill
        // lost and doubled nothing.
        EXPECT_EQ(readAll(istr), putBack + c.chunks.back());
    }
}

TYPED_TEST(BufferedStreamBufTest, RefillsAskForTheBufferLessThePutBackArea)
{
    ChunkDeviceBuf<TypeParam> buf(16, std::ios::in, {"0123456789ab", "cd"});
    std::istream istr(&buf);
    EXPECT_EQ(readAll(istr), "0123456789abcd");
    // A block of 16 less 4 for put-back leaves 12. The three requests fetch the first chunk, the
    // second, and the end of input.
    EXPECT_EQ(buf.readLengths, (std::vector<std::streamsize>{12, 12, 12}));
    EXPECT_TRUE(istr.eof());
    // The put-back characters stay right after the end of the input.
    istr.clear();
    EXPECT_TRUE(istr.unget());
    EXPECT_EQ(istr.get(), 'd');
}

// Using the closed direction fails in the buffer, before the device is called.
TYPED_TEST(BufferedStreamBufTest, OneDirectionOnlyFailsTheOther)
{
    ChunkDeviceBuf<TypeParam> in(8, std::ios::in, {"data"});
    std::ostream ostrOnIn(&in);
    ostrOnIn.put('x');
    EXPECT_TRUE(ostrOnIn.bad()) << "the first write already fails";
    EXPECT_TRUE(in.writes.empty());
    std::istream istrOnIn(&in);
    EXPECT_EQ(readAll(istrOnIn), "data") << "the failed write did not touch the input";

    ChunkDeviceBuf<TypeParam> out(8, std::ios::out, {"data"});
    std::istream istrOnOut(&out);
    EXPECT_EQ(istrOnOut.get(), EOF);
    EXPECT_TRUE(out.readLengths.empty());
}

// The put area is one short of the block, so the character that overflows it fits into the last
// place and all eight go out together.
TYPED_TEST(BufferedStreamBufTest, AFullBlockGoesToTheDeviceInOneWrite)
{
    ChunkDeviceBuf<TypeParam> buf(8, std::ios::out);
    std::ostream ostr(&buf);
    ostr << "abcdefg";
    EXPECT_TRUE(buf.writes.empty()) << "the put area holds size - 1 characters";
    ostr << 'h';
    EXPECT_EQ(buf.writes, (std::vector<std::string>{"abcdefgh"}));
    ostr.flush();
    EXPECT_EQ(buf.writes.size(), 1u) << "nothing pending, nothing written";
    ostr << std::string(19, 'x') << "yz";
    ostr.flush();
    // The 21 characters make two full blocks of eight and a rest of five, which goes out with the
    // flush.
    EXPECT_EQ(buf.writes, (std::vector<std::string>{"abcdefgh", "xxxxxxxx", "xxxxxxxx", "xxxyz"}));
    EXPECT_TRUE(ostr.good());
}

// A failed write keeps the full block for a later try and takes in nothing more, since there is no
// room for it.
TYPED_TEST(BufferedStreamBufTest, AFailedFlushKeepsThePendingOutputAndNeverOverrunsTheBlock)
{
    ChunkDeviceBuf<TypeParam> buf(8, std::ios::out);
    std::ostream ostr(&buf);
    buf.failWrites = true;
    ostr << "abcdefgh";
    EXPECT_TRUE(ostr.bad());
    // Retrying while the device still fails must not write past the block.
    ostr.clear();
    ostr.write("ijklmnop", 8);
    EXPECT_TRUE(ostr.bad());
    ostr.clear();
    ostr.put('q');
    EXPECT_TRUE(ostr.bad());
    EXPECT_EQ(buf.pubsync(), -1);

    buf.failWrites = false;
    ostr.clear();
    ostr << "ij";
    ostr.flush();
    // The device receives the held block and then "ij" from the last write; nothing from
    // "ijklmnop" or 'q' was kept.
    EXPECT_TRUE(ostr.good());
    // The held block goes first; each later overflow flushes what it was given.
    EXPECT_EQ(buf.writes, (std::vector<std::string>{"abcdefgh", "i", "j"}));
}

TYPED_TEST(BufferedStreamBufTest, ResetBuffersDropsUnreadInputAndUnflushedOutput)
{
    // The template with the single block refuses both directions at once, so it is opened for
    // input alone.
    const std::ios::openmode mode =
        std::is_same<TypeParam, BufferedStreamBuf>::value ? std::ios::in : std::ios::in | std::ios::out;
    ChunkDeviceBuf<TypeParam> buf(8, mode, {"abc", "def"});
    std::istream istr(&buf);
    EXPECT_EQ(istr.get(), 'a');
    // This drops the unread "bc"; the next read then goes back to the device and gets the second
    // chunk.
    buf.resetForTest();
    EXPECT_EQ(readAll(istr), "def");
}

TEST(BufferedStreamBuf, SwitchingTheModeOfTheSharedBlockEmptiesIt)
{
    ChunkDeviceBuf<BufferedStreamBuf> buf(10, std::ios::in, {"abcdef"});
    std::iostream stream(&buf);
    EXPECT_EQ(stream.get(), 'a');
    buf.setModeForTest(std::ios::out);
    EXPECT_EQ(stream.get(), EOF) << "unread input is dropped with the direction";
    stream.clear();
    stream << "xyz" << std::flush;
    EXPECT_EQ(buf.writes, (std::vector<std::string>{"xyz"}));
    // One block cannot serve both directions, and a block of four would leave no room for input
    // beside the four put-back characters.
    EXPECT_THROW(buf.setModeForTest(std::ios::in | std::ios::out), AssertionViolationException);
    EXPECT_THROW(ChunkDeviceBuf<BufferedStreamBuf>(4, std::ios::in), AssertionViolationException);
}

TEST(BufferedBidirectionalStreamBuf, ReadsAndWritesDoNotDisturbEachOther)
{
    ChunkDeviceBuf<BufferedBidirectionalStreamBuf> buf(8, std::ios::in | std::ios::out, {"abcdefg", "hij"});
    std::iostream stream(&buf);
    EXPECT_EQ(stream.get(), 'a');
    // Seven characters just fill the put area and stay pending while the next read goes on with
    // 'b'. The '8' completes the block, and '9' waits for the flush.
    stream << "1234567";
    EXPECT_EQ(stream.get(), 'b');
    stream << "89" << std::flush;
    EXPECT_EQ(readAll(stream), "cdefghij");
    EXPECT_EQ(buf.writes, (std::vector<std::string>{"12345678", "9"}));
}

namespace
{

// Counts the blocks handed out and checks each comes back with its size.
struct CountingAllocator
{
    // Static because the buffers call the allocator through its type and not through an object.
    // The state outlives a test, so the sizes are cleared before use.
    static int live;
    static std::vector<std::streamsize> sizes;

    static char* allocate(std::streamsize size)
    {
        ++live;
        sizes.push_back(size);
        return new char[static_cast<std::size_t>(size)];
    }

    static void deallocate(char* ptr, std::streamsize size)
    {
        --live;
        // Comparing with the first size is enough as long as a test asks for blocks of one size.
        EXPECT_EQ(size, sizes.front());
        delete[] ptr;
    }
};

int CountingAllocator::live = 0;
std::vector<std::streamsize> CountingAllocator::sizes;

} // namespace

TEST(BufferedStreamBuf, BlocksComeFromAndGoBackToTheAllocator)
{
    CountingAllocator::sizes.clear();
    {
        BasicBufferedStreamBuf<char, std::char_traits<char>, CountingAllocator> one(64, std::ios::out);
        EXPECT_EQ(CountingAllocator::live, 1);
        // This template takes two blocks even when opened for input alone, which brings the total
        // to three.
        BasicBufferedBidirectionalStreamBuf<char, std::char_traits<char>, CountingAllocator> two(
            64, std::ios::in);
        EXPECT_EQ(CountingAllocator::live, 3);
    }
    EXPECT_EQ(CountingAllocator::live, 0);
    EXPECT_EQ(CountingAllocator::sizes, (std::vector<std::streamsize>{64, 64, 64}));
}

namespace
{

// Reads from a string and writes into one, a character at a time.
class StringDeviceBuf : public UnbufferedStreamBuf
{
public:
    explicit StringDeviceBuf(std::string input) : _input(std::move(input)) {}

    std::string output;
    int reads = 0;

private:
    // Counts delivered characters; an attempt at the end of the input is not counted.
    int_type readFromDevice() override
    {
        if (_next == _input.size())
            return char_traits::eof();
        ++reads;
        // The conversion keeps character 255 distinct from the end-of-file value, which a plain
        // cast of a signed char would not.
        return charToInt(_input[_next++]);
    }

    int_type writeToDevice(char c) override
    {
        // An exclamation mark stands for a failing device, so a test can choose where in the text
        // the write breaks.
        if (c == '!')
            return char_traits::eof();
        output += c;
        return charToInt(c);
    }

    std::string _input;
    std::size_t _next = 0;
};

} // namespace

TEST(UnbufferedStreamBuf, PeekReadsOnceAndOneCharacterCanBePutBack)
{
    // The literal is split because a hex escape would otherwise take in the following 'c' as
    // another digit.
    StringDeviceBuf buf("ab\xff"
                        "c");
    std::istream istr(&buf);
    EXPECT_EQ(istr.peek(), 'a');
    EXPECT_EQ(istr.peek(), 'a');
    EXPECT_EQ(buf.reads, 1);
    EXPECT_EQ(istr.get(), 'a');
    // The character put back need not be the one that was read: 'x' takes the place of 'a' and is
    // delivered next.
    EXPECT_TRUE(istr.putback('x'));
    EXPECT_FALSE(istr.putback('y')) << "only one character can wait";
    istr.clear();
    EXPECT_EQ(istr.get(), 'x');
    EXPECT_EQ(istr.get(), 'b');
    EXPECT_EQ(istr.get(), 0xff) << "character 255 is not the end of the input";
    EXPECT_TRUE(istr.unget()) << "unget backs up over the last character read";
    char rest[4] = {};
    istr.read(rest, 3);
    // Three characters are asked for, but the one put back and the final "c" are all that is left.
    EXPECT_EQ(istr.gcount(), 2);
    EXPECT_EQ(std::string(rest, 2), "\xff"
                                    "c");
    EXPECT_TRUE(istr.eof());
}

TEST(UnbufferedStreamBuf, UngetBeforeAnyReadFails)
{
    StringDeviceBuf buf("a");
    std::istream istr(&buf);
    EXPECT_FALSE(istr.unget());
    istr.clear();
    EXPECT_EQ(istr.get(), 'a') << "the failed unget left nothing behind";
}

TEST(UnbufferedStreamBuf, WritesGoOneByOneAndAFailedOneSetsBad)
{
    StringDeviceBuf buf("");
    std::ostream ostr(&buf);
    ostr << "abc";
    EXPECT_TRUE(ostr.good());
    EXPECT_EQ(buf.output, "abc");
    ostr << "d!e";
    EXPECT_TRUE(ostr.bad());
    // 'd' went out before the failure, and the 'e' after it was not tried.
    EXPECT_EQ(buf.output, "abcd");
}

TEST(Buffer, HoldsItsElementsAndChecksEveryIndex)
{
    Buffer<int> buffer(3);
    EXPECT_EQ(buffer.size(), 3u);
    EXPECT_EQ(buffer.end() - buffer.begin(), 3);
    buffer[2] = 7;
    EXPECT_EQ(buffer.begin()[2], 7);
    // With three elements, index 3 is the first invalid one; the constant access has the same
    // check.
    EXPECT_THROW(buffer[3], AssertionViolationException);
    const Buffer<int>& constBuffer = buffer;
    EXPECT_THROW(constBuffer[3], AssertionViolationException);
}
