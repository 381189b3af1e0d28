/*
 * Checks the copying of a whole input stream to an output stream or a string, with and without a
 * buffer. A recording stream buffer takes the output and notes the size of each write, which shows
 * how the copier cuts its blocks. It can also run full after a set number of characters, which is
 * how the tests bring about failed writes and exceptions.
 */
#include "kivo/exception.h"
#include "kivo/streamcopier.h"

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

using namespace Kivo;

namespace
{

// Records the size of every block written; accepts `capacity` characters,
// then fails (or throws, when asked to).
class RecordingBuf : public std::streambuf
{
public:
    explicit RecordingBuf(std::size_t capacity = std::string::npos, bool throwWhenFull = false)
        : _capacity(capacity), _throw(throwWhenFull)
    {
    }

    std::string data;
    std::vector<std::streamsize> blocks;

protected:
    // The size is noted before the room is checked, so refused blocks are recorded too. A block
    // that fits in part is taken in part and reported as a short write.
    std::streamsize xsputn(const char* p, std::streamsize n) override
    {
        blocks.push_back(n);
        std::size_t room = _capacity - std::min(_capacity, data.size());
        // Throws for a write that finds no room at all; one that still fits in part ends as a
        // short write instead.
        if (room == 0 && _throw)
            throw std::runtime_error("device gone");
        std::size_t taken = std::min(room, static_cast<std::size_t>(n));
        data.append(p, taken);
        return static_cast<std::streamsize>(taken);
    }

    // Single characters take the same path as blocks, so the capacity holds for them too. An
    // end-of-file argument carries no character and counts as success.
    int_type overflow(int_type c) override
    {
        if (traits_type::eq_int_type(c, traits_type::eof()))
            return traits_type::not_eof(c);
        char ch = traits_type::to_char_type(c);
        return xsputn(&ch, 1) == 1 ? c : traits_type::eof();
    }

private:
    std::size_t _capacity;
    bool _throw;
};

// Repeats the alphabet, so that lost or swapped blocks change the text; 8192 is not a multiple of
// 26.
std::string sample(std::size_t size)
{
    std::string text(size, ' ');
    for (std::size_t i = 0; i < size; ++i)
        text[i] = static_cast<char>('a' + i % 26);
    return text;
}

} // namespace

TEST(StreamCopier, CopiesEverythingInBlocksOfTheBufferSize)
{
    struct Case
    {
        std::size_t size;
        std::size_t bufferSize;
        std::vector<std::streamsize> blocks;
    };
    // The last block is as long as the rest of the input: 10 characters with a buffer of 3 give 3,
    // 3, 3 and 1. An empty input causes no write at all.
    const Case cases[] = {
        {0, 8192, {}},           {1, 8192, {1}},        {8192, 8192, {8192}},
        {8193, 8192, {8192, 1}}, {10, 3, {3, 3, 3, 1}}, {5, 1, {1, 1, 1, 1, 1}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.size);
        const std::string text = sample(c.size);

        std::istringstream in(text);
        RecordingBuf buf;
        std::ostream out(&buf);
        // Cases with 8192 leave the argument out, which ties the default buffer size to that
        // value.
        const std::streamsize copied = c.bufferSize == 8192 ? StreamCopier::copyStream(in, out)
                                                            : StreamCopier::copyStream(in, out, c.bufferSize);
        EXPECT_EQ(copied, static_cast<std::streamsize>(c.size));
        EXPECT_EQ(buf.data, text);
        EXPECT_EQ(buf.blocks, c.blocks);
        EXPECT_TRUE(out.good());

        std::istringstream in2(text);
        // The text already in the string shows that the copy is appended and that the returned
        // count leaves the prefix out.
        std::string str = "prefix:";
        EXPECT_EQ(StreamCopier::copyToString(in2, str, c.bufferSize), static_cast<std::streamsize>(c.size));
        EXPECT_EQ(str, "prefix:" + text);

        std::istringstream in3(text);
        std::ostringstream out3;
        EXPECT_EQ(StreamCopier::copyStreamUnbuffered(in3, out3), static_cast<std::streamsize>(c.size));
        EXPECT_EQ(out3.str(), text);
    }
}

TEST(StreamCopier, StopsQuietlyAtTheFirstFailedWrite)
{
    const std::string text = sample(20000);

    std::istringstream in(text);
    RecordingBuf full(0);
    std::ostream out(&full);
    // The count is of characters read, not of characters that arrived.
    EXPECT_EQ(StreamCopier::copyStream(in, out), 8192) << "the failed block is counted";
    EXPECT_TRUE(out.bad());
    EXPECT_EQ(full.blocks.size(), 1u);
    // Of the 20000 characters just one block was read, so the input has not met its end.
    EXPECT_TRUE(in.good()) << "the input is left as reading left it";

    std::istringstream in2(text);
    RecordingBuf three(3);
    std::ostream out2(&three);
    // Three characters fit and the fourth is read before its write fails, hence four.
    EXPECT_EQ(StreamCopier::copyStreamUnbuffered(in2, out2), 4)
        << "the character whose write failed is counted";
    EXPECT_EQ(three.data, "abc");
}

TEST(StreamCopier, ExceptionsOfTheStreamsPassThrough)
{
    std::istringstream in(sample(100));
    RecordingBuf throwing(10, true);
    std::ostream out(&throwing);
    out.exceptions(std::ios::badbit);
    // The first block of 16 exceeds the room for 10, and the short write sets the bad bit. The
    // exception mask turns that into std::ios_base::failure, which is itself a std::runtime_error.
    EXPECT_THROW(StreamCopier::copyStream(in, out, 16), std::runtime_error);
}

// A buffer of no size could not move any data, so both buffered functions refuse it.
TEST(StreamCopier, AZeroBufferSizeIsAnAssertionViolation)
{
    std::istringstream in("abc");
    std::ostringstream out;
    std::string str;
    EXPECT_THROW(StreamCopier::copyStream(in, out, 0), AssertionViolationException);
    EXPECT_THROW(StreamCopier::copyToString(in, str, 0), AssertionViolationException);
}
