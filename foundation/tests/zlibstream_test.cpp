/*
 * Checks the compressing and decompressing stream classes against each other, against the gzip and
 * python3 commands, and against damaged, truncated or misdirected use. Most tests push data from
 * sample() through deflate() and then inflate(), which collect their results in memory. Errors
 * travel as exceptions: readAll() makes the stream pass them on, and zlibText() turns the outcome
 * into a string that a test can compare. The later tests reuse one stream object for several
 * sources or sinks, where leftovers of an earlier stream must not show in the next. Checks that
 * need Python are left out when it is not installed, while those made with gzip still run.
 */
#include "kivo/deflatingstream.h"
#include "kivo/exception.h"
#include "kivo/inflatingstream.h"
#include "kivo/testsupport/externaltool.h"
#include "kivo/testsupport/randomdata.h"
#include "kivo/testsupport/temporarydirectory.h"
#include "threadtesttools.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <vector>

using namespace Kivo;
using Kivo::Test::runCommand;
using Kivo::Test::shellQuote;

namespace
{

// Text that compresses, or bytes that do not.
std::string sample(std::size_t length, bool random = false)
{
    if (random)
        return Kivo::Test::randomBytes(length, unsigned(length));
    // Seeding with the length makes the text a function of the length alone, so two calls such as
    // sample(3000) give equal strings and a failure can be repeated.
    std::mt19937 gen{unsigned(length)};
    std::string text(length, '\0');
    // The phrase has 20 characters, and a random step of 0 to 2 keeps the text repetitive without
    // making it strictly periodic. At i = 19 with a step of 2 the index is 21 % 20 = 1, an 'h'.
    for (std::size_t i = 0; i < length; ++i)
        text[i] = "the quick brown fox "[(i + gen() % 3) % 20];
    return text;
}

// Closes the stream before taking out.str(), because the end of the compressed stream is only
// written then. The checks are EXPECT and not ASSERT, since ASSERT needs a function that returns
// void.
std::string deflate(const std::string& data, DeflatingStreamBuf::StreamType type)
{
    std::ostringstream out;
    DeflatingOutputStream deflater(out, type, Z_DEFAULT_COMPRESSION);
    deflater.write(data.data(), std::streamsize(data.size()));
    EXPECT_EQ(deflater.close(), 0);
    EXPECT_TRUE(deflater.good());
    return out.str();
}

// Reads everything, with exceptions of the buffer passed on to the caller.
std::string readAll(std::istream& in)
{
    // An istream catches what its buffer throws and only sets badbit, unless badbit is in this
    // mask. Without this line a data error would look like an early end. The call itself throws if
    // the stream is already bad, and the mask stays set after the function returns.
    in.exceptions(std::ios::badbit);
    std::ostringstream result;
    char block[777];
    // The last, short block makes read() fail although it delivered bytes, so gcount() must be
    // asked too. For 1000 bytes the blocks are 777, then 223 with a failed read, then 0, which
    // ends the loop.
    while (in.read(block, sizeof(block)) || in.gcount() > 0)
        result.write(block, in.gcount());
    return result.str();
}

std::string inflate(const std::string& compressed, InflatingStreamBuf::StreamType type)
{
    std::istringstream in(compressed);
    InflatingInputStream inflater(in, type);
    return readAll(inflater);
}

// Gives the message of an IOException, or a fixed text if nothing was thrown, so that one
// comparison covers success and failure. Other exception types are not caught here and fail the
// test that called it.
std::string zlibText(const std::function<void()>& action)
{
    try
    {
        action();
    }
    catch (const IOException& e)
    {
        return e.message();
    }
    return "no exception";
}

bool havePython()
{
    return Kivo::Test::haveCommand("python3");
}

// Decompresses a file with Python's zlib; wbits 15 is zlib, 31 gzip. With
// whole false, takes what the data so far decodes to.
std::string pythonDecompress(const std::string& file, int wbits, bool whole = true)
{
    // zlib.decompress insists on a complete stream, whereas a decompressobj returns what it can
    // decode so far. A stream that was only flushed therefore needs whole = false.
    std::string call = whole ? "zlib.decompress(data, " + std::to_string(wbits) + ")"
                             : "zlib.decompressobj(" + std::to_string(wbits) + ").decompress(data)";
    // The file name goes in as an argument and not as part of the script, so it needs quoting for
    // the shell only. Reading in 'rb' mode and writing to stdout.buffer keep the bytes free of
    // newline and encoding conversion.
    return runCommand("python3 -c " +
                      shellQuote("import sys, zlib\ndata = open(sys.argv[1], 'rb').read()\n"
                                 "sys.stdout.buffer.write(" +
                                 call + ")") +
                      " " + shellQuote(file));
}

} // namespace

TEST(ZlibStreams, RoundTripThroughBothContainers)
{
    for (auto type : {DeflatingStreamBuf::STREAM_ZLIB, DeflatingStreamBuf::STREAM_GZIP})
    {
        auto inflateType = type == DeflatingStreamBuf::STREAM_GZIP ? InflatingStreamBuf::STREAM_GZIP
                                                                   : InflatingStreamBuf::STREAM_ZLIB;
        // The lengths include none, one, and the values on both sides of 1024. At 100000 bytes
        // readAll() needs 129 blocks, the last one of 544 bytes.
        for (std::size_t length : {0, 1, 1023, 1024, 1025, 100000})
        {
            for (bool random : {false, true})
            {
                std::string data = sample(length, random);
                std::string compressed = deflate(data, type);
                EXPECT_EQ(inflate(compressed, inflateType), data) << length << " type " << type;

                // The input directions give the same results.
                std::istringstream source(data);
                // Level 9 differs from the default level in deflate(), so the compressed bytes may
                // differ as well. Only the decompressed results are compared.
                DeflatingInputStream deflater(source, type, 9);
                std::string viaInput = readAll(deflater);
                EXPECT_EQ(inflate(viaInput, inflateType), data);

                std::ostringstream out;
                InflatingOutputStream inflater(out, inflateType);
                inflater.write(viaInput.data(), std::streamsize(viaInput.size()));
                EXPECT_EQ(inflater.close(), 0);
                EXPECT_EQ(out.str(), data);
            }
        }
    }
}

TEST(ZlibStreams, EmptyInputGivesACompleteEmptyStream)
{
    for (auto type : {DeflatingStreamBuf::STREAM_ZLIB, DeflatingStreamBuf::STREAM_GZIP})
    {
        // Closed without a write, closed twice, or destroyed unclosed: the
        // same complete stream each time.
        std::string closed = deflate("", type);
        EXPECT_FALSE(closed.empty());
        std::ostringstream out;
        {
            // The inner scope makes the destructor write the stream's end before out is examined.
            // Level -1 is the value of Z_DEFAULT_COMPRESSION, which deflate() uses; the levels
            // must agree because compressed bytes are compared here.
            DeflatingOutputStream deflater(out, type, -1);
        }
        EXPECT_EQ(out.str(), closed);

        std::istringstream empty;
        DeflatingInputStream deflater(empty, type, -1);
        EXPECT_EQ(readAll(deflater), closed);
    }
    EXPECT_EQ(inflate(deflate("", DeflatingStreamBuf::STREAM_ZLIB), InflatingStreamBuf::STREAM_ZLIB), "");
}

TEST(ZlibStreams, FlushMakesDataDecodableAndRepeatsHarmlessly)
{
    std::ostringstream out;
    DeflatingOutputStream deflater(out, DeflatingStreamBuf::STREAM_ZLIB, -1);
    deflater << "first part";
    deflater.flush();
    EXPECT_TRUE(deflater.good());
    // A copy taken here shows whether the second flush() and the sync() add anything: with no new
    // data between them, the output must stay byte for byte the same.
    const std::string afterFlush = out.str();
    deflater.flush();
    EXPECT_EQ(deflater.sync(), 0);
    EXPECT_TRUE(deflater.good());
    EXPECT_EQ(out.str(), afterFlush);

    // What came out so far decodes to everything written before the flush.
    std::istringstream partial(afterFlush);
    InflatingInputStream reader(partial, InflatingStreamBuf::STREAM_ZLIB);
    // Exactly the ten characters of "first part" are requested. The stream has no end yet, so
    // asking for more would run into the missing data.
    char text[10];
    reader.read(text, 10);
    EXPECT_EQ(std::string(text, 10), "first part");

    deflater << " and the rest";
    deflater.close();
    // This copy is taken before the late write, so the last check proves that the finished stream
    // was whole, whatever happens to the stream object afterwards.
    const std::string complete = out.str();
    deflater.close();
    EXPECT_EQ(out.str(), complete);
    deflater << "too late";
    // Inserted text may stay in the stream's buffer for a while, so the state is examined only
    // after a flush has forced it on.
    deflater.flush();
    EXPECT_TRUE(deflater.bad());
    EXPECT_EQ(inflate(complete, InflatingStreamBuf::STREAM_ZLIB), "first part and the rest");
}

TEST(ZlibStreams, ToolsReadWhatTheDeflatingStreamWrites)
{
    Kivo::Test::TemporaryDirectory dir;
    const std::string texts[] = {"", "x", sample(70000), sample(5000, true)};
    // Asked once and remembered. GTEST_SKIP returns from the test at once, so it stands at the
    // very end, after the gzip checks have run.
    bool python = havePython();
    for (const std::string& data : texts)
    {
        std::string gz = dir.writeFile("data.gz", deflate(data, DeflatingStreamBuf::STREAM_GZIP));
        EXPECT_EQ(runCommand("gzip -dc " + shellQuote(gz)), data);
        if (python)
        {
            std::string z = dir.writeFile("data.z", deflate(data, DeflatingStreamBuf::STREAM_ZLIB));
            EXPECT_EQ(pythonDecompress(z, 15), data);
            EXPECT_EQ(pythonDecompress(gz, 31), data);
        }
    }

    // Written in two parts with a flush between.
    for (auto type : {DeflatingStreamBuf::STREAM_ZLIB, DeflatingStreamBuf::STREAM_GZIP})
    {
        std::ostringstream out;
        DeflatingOutputStream deflater(out, type, 1);
        deflater << "flushed " << std::flush;
        const int wbits = type == DeflatingStreamBuf::STREAM_GZIP ? 31 : 15;
        std::string file = dir.writeFile("flushed", out.str());
        if (python)
        {
            EXPECT_EQ(pythonDecompress(file, wbits, false), "flushed ");
        }
        deflater << "and closed";
        deflater.close();
        file = dir.writeFile("closed", out.str());
        // The gzip command is given only the gzip container; the zlib container is checked through
        // Python alone.
        if (type == DeflatingStreamBuf::STREAM_GZIP)
        {
            EXPECT_EQ(runCommand("gzip -dc " + shellQuote(file)), "flushed and closed");
        }
        if (python)
        {
            EXPECT_EQ(pythonDecompress(file, wbits), "flushed and closed");
        }
    }
    if (!python)
        GTEST_SKIP() << "python3 is not installed; checked with gzip only";
}

TEST(ZlibStreams, InflatingStreamReadsWhatToolsWrite)
{
    Kivo::Test::TemporaryDirectory dir;
    const std::string first = sample(40000);
    const std::string second = "second member\n";
    dir.writeFile("a", first);
    dir.writeFile("b", second);
    dir.writeFile("empty", "");
    auto gzipOf = [&dir](const std::string& name)
    { return runCommand("gzip -c " + shellQuote(dir.file(name))); };

    EXPECT_EQ(inflate(gzipOf("a"), InflatingStreamBuf::STREAM_GZIP), first);
    EXPECT_EQ(inflate(gzipOf("empty"), InflatingStreamBuf::STREAM_GZIP), "");
    // Concatenated members read as one file, as gzip -dc reads them.
    EXPECT_EQ(
        inflate(gzipOf("a") + gzipOf("b") + gzipOf("empty") + gzipOf("b"), InflatingStreamBuf::STREAM_GZIP),
        first + second + second);

    if (!havePython())
        GTEST_SKIP() << "python3 is not installed; checked with gzip only";
    // With 'z' the script writes one zlib stream. With any other second argument it writes two
    // gzip members, the whole data and then its first 100 bytes, which is why the gzip result is
    // expected to be first plus a 100-byte prefix.
    std::string script = "import sys, zlib, gzip\ndata = open(sys.argv[1], 'rb').read()\n"
                         "sys.stdout.buffer.write(zlib.compress(data, 9) if sys.argv[2] == 'z' else "
                         "gzip.compress(data) + gzip.compress(data[:100]))";
    std::string z = runCommand("python3 -c " + shellQuote(script) + " " + shellQuote(dir.file("a")) + " z");
    std::string gz = runCommand("python3 -c " + shellQuote(script) + " " + shellQuote(dir.file("a")) + " gz");
    EXPECT_EQ(inflate(z, InflatingStreamBuf::STREAM_ZLIB), first);
    EXPECT_EQ(inflate(gz, InflatingStreamBuf::STREAM_GZIP), first + first.substr(0, 100));
}

TEST(ZlibStreams, BadDataThrowsWithZlibsText)
{
    const std::string z = deflate(sample(3000), DeflatingStreamBuf::STREAM_ZLIB);
    const std::string gz = deflate(sample(3000), DeflatingStreamBuf::STREAM_GZIP);
    std::string corrupt = z;
    // An exclusive or with a nonzero value always changes the byte, whatever it held. The middle
    // of the stream is hit, away from the header and the check value at the end.
    corrupt[z.size() / 2] = char(corrupt[z.size() / 2] ^ 0x55);
    corrupt[z.size() / 2 + 1] = char(corrupt[z.size() / 2 + 1] ^ 0xAA);
    struct Case
    {
        std::string input;
        InflatingStreamBuf::StreamType type;
        const char* text;
    };
    // The first four inputs are wrong in content, the others stop too early. Cutting 3 bytes from
    // z leaves one byte of the four-byte check value, so all text can be decoded and the stream
    // still counts as incomplete. One byte is half a zlib header, and five bytes are half of the
    // ten-byte gzip header.
    const Case cases[] = {
        {gz, InflatingStreamBuf::STREAM_ZLIB, "data error"},
        {z, InflatingStreamBuf::STREAM_GZIP, "data error"},
        {"this is not compressed", InflatingStreamBuf::STREAM_ZLIB, "data error"},
        {corrupt, InflatingStreamBuf::STREAM_ZLIB, "data error"},
        // Data that stops short is never taken for the end of the data.
        {"", InflatingStreamBuf::STREAM_ZLIB, "buffer error"},
        {z.substr(0, z.size() - 3), InflatingStreamBuf::STREAM_ZLIB, "buffer error"},
        {z.substr(0, 1), InflatingStreamBuf::STREAM_ZLIB, "buffer error"},
        {gz.substr(0, 5), InflatingStreamBuf::STREAM_GZIP, "buffer error"},
        {gz.substr(0, gz.size() / 2), InflatingStreamBuf::STREAM_GZIP, "buffer error"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(zlibText([&c] { inflate(c.input, c.type); }), c.text) << c.input.size() << " bytes";
        // The same inputs are pushed through the output direction. While writing, more bytes could
        // still follow, so a stream that stops short can only be recognised at close(). Empty
        // input differs from the reading side: closing without having written anything is no error
        // here.
        EXPECT_EQ(zlibText(
                      [&c]
                      {
                          std::ostringstream out;
                          InflatingOutputStream inflater(out, c.type);
                          inflater.exceptions(std::ios::badbit);
                          inflater.write(c.input.data(), std::streamsize(c.input.size()));
                          inflater.close();
                      }),
                  c.input.empty() ? "no exception" : c.text)
            << c.input.size() << " bytes written";
    }

    // Without badbit in the mask a data error leaves the stream bad.
    std::istringstream in(gz);
    InflatingInputStream inflater(in, InflatingStreamBuf::STREAM_ZLIB);
    char c;
    EXPECT_FALSE(inflater.get(c));
    EXPECT_TRUE(inflater.bad());

    std::ostringstream out;
    // The constructor itself must reject bad settings, so an unnamed temporary is enough. Zlib's
    // levels end at 9, which makes 10 the first value above the range.
    EXPECT_EQ(zlibText([&out] { DeflatingOutputStream(out, DeflatingStreamBuf::STREAM_ZLIB, 10); }),
              "stream error");
    EXPECT_EQ(zlibText(
                  []
                  {
                      std::istringstream none;
                      InflatingInputStream(none, 99);
                  }),
              "stream error");
}

TEST(ZlibStreams, LenientReadingTakesALateDataErrorForTheEnd)
{
    const std::string data = sample(2000);
    std::string damaged = deflate(data, DeflatingStreamBuf::STREAM_ZLIB);
    damaged.back() = char(damaged.back() ^ 0xFF); // the check value
    // Inverting the last byte spoils only the checksum, so all 2000 bytes are decoded before the
    // error appears. The strict type still throws, while the lenient one returns the full text.
    EXPECT_EQ(zlibText([&damaged] { inflate(damaged, InflatingStreamBuf::STREAM_ZLIB); }), "data error");
    EXPECT_EQ(inflate(damaged, InflatingStreamBuf::STREAM_ZLIB_LENIENT), data);
}

TEST(ZlibStreams, InflatingOutputTakesAnyPieceSize)
{
    const std::string data = sample(50000);
    const std::string compressed = deflate(data, DeflatingStreamBuf::STREAM_GZIP);
    // Pieces of 1 and 7 bytes split the ten-byte gzip header and the trailer across writes, so the
    // decoder has to keep its state between calls. The last size writes everything at once.
    for (std::size_t piece : {std::size_t(1), std::size_t(7), std::size_t(4096), compressed.size()})
    {
        std::ostringstream out;
        InflatingOutputStream inflater(out, InflatingStreamBuf::STREAM_GZIP);
        for (std::size_t i = 0; i < compressed.size(); i += piece)
            inflater.write(compressed.data() + i, std::streamsize(std::min(piece, compressed.size() - i)));
        EXPECT_EQ(inflater.close(), 0);
        EXPECT_EQ(out.str(), data) << piece;
    }
}

TEST(ZlibStreams, InflatingInputTakesAnyReadSize)
{
    // Reads of half the stream buffer or more inflate straight into the
    // caller's memory; smaller ones go through the buffer. Mixed, they give
    // the same bytes, and the last byte read can always be put back.
    const std::string data = sample(300000) + sample(70000, true);
    const std::string member = deflate(data, DeflatingStreamBuf::STREAM_GZIP);
    const std::string twoMembers = member + member;
    // The data is 370000 bytes long and stored twice, so the last size, 740001, asks for one byte
    // more than there is and ends with a short read in the first round.
    for (std::size_t size : {std::size_t(1), std::size_t(777), std::size_t(32768), std::size_t(40000),
                             std::size_t(100000), 2 * data.size() + 1})
    {
        std::istringstream in(twoMembers);
        InflatingInputStream inflater(in, InflatingStreamBuf::STREAM_GZIP);
        inflater.exceptions(std::ios::badbit);
        std::string result;
        std::vector<char> block(size);
        for (int round = 0;; ++round)
        {
            // Every other round starts with a single character.
            char c;
            // If the end is reached here, get() leaves the stream failed. The read() below then
            // delivers nothing and sets gcount() to 0, so nothing is appended twice and the loop
            // ends.
            if (round % 2 == 1 && inflater.get(c))
                result += c;
            const bool full = bool(inflater.read(block.data(), std::streamsize(size)));
            result.append(block.data(), std::size_t(inflater.gcount()));
            if (!full)
                break;
            // After a full read the last byte must be available again, even if it never passed
            // through the buffer. The cast is needed because get() returns 0 to 255 while a char
            // may be signed: byte 0xE9 is 233 from get() but could be -23 in result.
            ASSERT_TRUE(inflater.unget());
            ASSERT_EQ(inflater.get(), static_cast<unsigned char>(result.back())) << size;
        }
        EXPECT_EQ(result, data + data) << size;
    }

    std::string corrupt = member;
    corrupt[member.size() / 2] = char(corrupt[member.size() / 2] ^ 0x55);
    std::istringstream in(corrupt);
    InflatingInputStream inflater(in, InflatingStreamBuf::STREAM_GZIP);
    std::vector<char> block(data.size());
    EXPECT_FALSE(inflater.read(block.data(), std::streamsize(block.size())));
    EXPECT_TRUE(inflater.bad());
}

TEST(ZlibStreams, ResetReadsTheNextStreamOfTheSource)
{
    std::istringstream in(deflate("one", DeflatingStreamBuf::STREAM_ZLIB) +
                          deflate("two", DeflatingStreamBuf::STREAM_ZLIB));
    InflatingInputStream inflater(in, InflatingStreamBuf::STREAM_ZLIB);
    std::string text;
    // Extraction runs up to the end of the first zlib stream and sets eofbit there. Input already
    // taken from the source beyond that point must not be lost, or reset() could not go on with
    // "two".
    inflater >> text;
    EXPECT_EQ(text, "one");
    EXPECT_TRUE(inflater.eof());
    inflater.reset();
    EXPECT_TRUE(inflater.good());
    inflater >> text;
    EXPECT_EQ(text, "two");
}

TEST(ZlibStreams, ABrokenSourceIsNotCompressedAsComplete)
{
    // A source whose buffer throws after some data: the stream goes bad.
    class BrokenBuf : public std::streambuf
    {
        int_type underflow() override
        {
            // The first call serves four bytes and the second throws, so the failure comes only
            // after some data was accepted. If it were taken for an end of file, the result would
            // be a valid stream of "abcd".
            if (_served)
                throw std::runtime_error("device failure");
            _served = true;
            setg(_data, _data, _data + 4);
            return traits_type::to_int_type(_data[0]);
        }
        char _data[4] = {'a', 'b', 'c', 'd'};
        bool _served = false;
    } broken;
    std::istream source(&broken);
    DeflatingInputStream deflater(source, DeflatingStreamBuf::STREAM_ZLIB, -1);
    EXPECT_EQ(zlibText([&deflater] { readAll(deflater); }), "cannot read the data to compress");
}

TEST(ZlibStreams, AnEndThatCannotBeWrittenInTheDestructorIsReported)
{
    // A destructor must not throw: the failure to write the stream's end
    // goes to the error handler instead of vanishing.
    Kivo::Test::RecordingErrorHandler handler;
    std::ostringstream sink;
    {
        DeflatingOutputStream deflater(sink, DeflatingStreamBuf::STREAM_GZIP, -1);
        deflater << "never ended";
        // The sink breaks after the text was inserted but before the scope ends, so the destructor
        // is the first to meet the failure while finishing the stream.
        sink.setstate(std::ios::badbit);
    }
    // ASSERT stops the test if nothing was recorded, because the next line uses element 0. There,
    // rfind with position 0 can match only at the front, which makes it a test for a prefix.
    ASSERT_EQ(handler.seen().size(), 1u);
    EXPECT_EQ(handler.seen()[0].rfind("kivo:I/O error", 0), 0u) << handler.seen()[0];
}

TEST(ZlibStreams, RestartedStreamsMatchFreshOnes)
{
    // One deflater and one inflater carried through streams of every size,
    // including one abandoned half-way and one whose source was corrupt:
    // each stream is what a fresh object makes or reads.
    for (auto type : {DeflatingStreamBuf::STREAM_ZLIB, DeflatingStreamBuf::STREAM_GZIP})
    {
        auto inflateType = type == DeflatingStreamBuf::STREAM_GZIP ? InflatingStreamBuf::STREAM_GZIP
                                                                   : InflatingStreamBuf::STREAM_ZLIB;
        std::ostringstream first;
        // Both objects outlive the strings streams they are pointed at in the loop. Each of the
        // ten rounds must therefore give them a new target or source before using them again.
        DeflatingOutputStream deflater(first, type, 1);
        std::istringstream firstIn;
        InflatingInputStream inflater(firstIn, inflateType);
        for (std::size_t length : {0, 1, 1500, 100000, 70000})
        {
            for (bool random : {false, true})
            {
                const std::string data = sample(length, random);
                // Leaves the deflater with output already flushed and more text pending. The next
                // restart() must drop both the pending text and the compression state, or they
                // would show up in out.
                std::ostringstream abandoned;
                deflater.restart(abandoned);
                deflater << "left behind";
                deflater.flush();
                deflater << "and pending";

                std::ostringstream out;
                deflater.restart(out);
                EXPECT_TRUE(deflater.good());
                deflater.write(data.data(), std::streamsize(data.size()));
                // Closing here finishes the stream while out still exists; the deflater lives on
                // after out is gone.
                EXPECT_EQ(deflater.close(), 0);
                std::ostringstream fresh;
                // The temporary is destroyed at the end of this statement, and its destructor
                // writes the stream's end, so fresh is complete on the next line. Its level 1 must
                // equal that of the reused deflater, since the compressed bytes are compared.
                DeflatingOutputStream(fresh, type, 1).write(data.data(), std::streamsize(data.size()));
                EXPECT_EQ(out.str(), fresh.str()) << length << " type " << type;

                // Half of a long stream read, then a corrupt one, then this one.
                std::istringstream half(deflate(sample(100000), type));
                // Only 1000 of 100000 bytes are read, so the inflater is stopped in the middle of
                // a stream when the next source arrives.
                inflater.reset(half);
                char block[1000];
                EXPECT_TRUE(inflater.read(block, sizeof(block)));
                std::istringstream corrupt("not compressed at all");
                inflater.reset(corrupt);
                EXPECT_EQ(zlibText([&inflater] { readAll(inflater); }), "data error");

                std::istringstream in(out.str());
                // The failed read left badbit set, and readAll() put badbit in the exception mask.
                // reset() has to clear the state, or the next readAll() would throw before reading
                // a byte.
                inflater.reset(in);
                EXPECT_EQ(readAll(inflater), data) << length << " type " << type;
            }
        }
    }
}

TEST(ZlibStreams, RestartNeedsTheBuffersDirection)
{
    std::istringstream source("text");
    std::ostringstream sink;
    DeflatingInputStream deflater(source, DeflatingStreamBuf::STREAM_GZIP, 1);
    // The buffer class offers restart() and reset() whichever way it was built. A buffer made for
    // reading has no sink to replace, and one made for writing has no source, so the mismatch must
    // be refused.
    EXPECT_THROW(deflater.rdbuf()->restart(sink), IllegalStateException);
    InflatingOutputStream inflater(sink, InflatingStreamBuf::STREAM_GZIP);
    EXPECT_THROW(inflater.rdbuf()->reset(source), IllegalStateException);
}
