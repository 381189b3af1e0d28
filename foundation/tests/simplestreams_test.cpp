/*
 * Checks small streams that work on memory, on nothing, or as counters in front of another stream.
 * The memory streams stay within the caller's array, the null streams read as empty and discard
 * output, and the counting streams keep characters, lines and position. The counting cases run one
 * table through a counter alone, an output filter and an input filter, which must agree.
 */
#include "kivo/countingstream.h"
#include "kivo/memorystream.h"
#include "kivo/nullstream.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

using namespace Kivo;

TEST(MemoryStream, InputDeliversExactlyTheGivenBytes)
{
    // The array is longer than the length passed on, so reading past the fifth character would
    // show up as "X".
    const char data[] = "abcdeXYZ";
    MemoryInputStream istr(data, 5);
    std::string text;
    istr >> text;
    EXPECT_EQ(text, "abcde");
    EXPECT_TRUE(istr.eof());
    EXPECT_EQ(istr.get(), EOF);
}

TEST(MemoryStream, OutputFillsTheCallersArrayAndFailsPastItsEnd)
{
    // The stream gets five of the six bytes. The last holds the terminator, and the check at the
    // end proves that the refused 'f' did not overwrite it.
    char data[6] = "-----";
    MemoryOutputStream ostr(data, 5);
    ostr << "abcde";
    EXPECT_TRUE(ostr.good());
    EXPECT_EQ(ostr.charsWritten(), 5);
    EXPECT_EQ(std::string(data, 5), "abcde") << "written in place";
    ostr << 'f';
    EXPECT_TRUE(ostr.bad());
    EXPECT_EQ(ostr.charsWritten(), 5);
    EXPECT_EQ(data[5], '\0');

    char small[8];
    MemoryOutputStream numbers(small, sizeof(small));
    numbers << 12.5 << std::flush;
    // The array is not initialised, so the text has to be cut by the count instead of by a
    // terminator.
    EXPECT_EQ(std::string(small, static_cast<std::size_t>(numbers.charsWritten())), "12.5");
    EXPECT_EQ(numbers.rdbuf()->charsWritten(), 4);
}

TEST(NullStream, InputIsAtItsEndAndOutputSwallowsEverything)
{
    NullInputStream istr;
    EXPECT_EQ(istr.get(), EOF);
    EXPECT_TRUE(istr.eof());

    NullOutputStream ostr;
    for (int i = 0; i < 10000; ++i)
        ostr << "some text " << i << '\n';
    ostr.flush();
    EXPECT_TRUE(ostr.good());
}

namespace
{

// A line counts once its first character arrives: "a\n" is one line and "a\nb" two. A newline sets
// the position back to zero, while a carriage return counts as an ordinary character, so
// "a\r\nb\rc" ends at position 3.
struct CountCase
{
    const char* text;
    int chars;
    int lines;
    int pos;
};

const CountCase countCases[] = {
    {"", 0, 0, 0},         {"a", 1, 1, 1},      {"a\n", 2, 1, 0},  {"a\nb", 3, 2, 1},
    {"ab\ncd\n", 6, 2, 0}, {"ab\ncd", 5, 2, 2}, {"\n\n", 2, 2, 0}, {"a\r\nb\rc", 6, 2, 3},
};

} // namespace

TEST(CountingStream, CountsCharactersLinesBegunAndPosition)
{
    for (const CountCase& c : countCases)
    {
        SCOPED_TRACE(c.text);

        // Without a target the stream only counts, and it stays good.
        CountingOutputStream counter;
        counter << c.text;
        EXPECT_EQ(counter.chars(), c.chars);
        EXPECT_EQ(counter.lines(), c.lines);
        EXPECT_EQ(counter.pos(), c.pos);
        EXPECT_TRUE(counter.good());

        std::ostringstream target;
        CountingOutputStream through(target);
        through << c.text;
        EXPECT_EQ(target.str(), c.text);
        EXPECT_EQ(through.chars(), c.chars);
        EXPECT_EQ(through.lines(), c.lines);
        EXPECT_EQ(through.pos(), c.pos);

        std::istringstream source(c.text);
        CountingInputStream reader(source);
        std::string read;
        char ch;
        // The loop ends on a failed read, so the further read below asks again at the end of the
        // source.
        while (reader.get(ch))
            read += ch;
        // Reaching the end of the source counts nothing more, however often.
        EXPECT_EQ(reader.get(), EOF);
        EXPECT_EQ(read, c.text);
        EXPECT_EQ(reader.chars(), c.chars);
        EXPECT_EQ(reader.lines(), c.lines);
        EXPECT_EQ(reader.pos(), c.pos);
    }
}

TEST(CountingStream, PeekingCountsACharacterOnce)
{
    std::istringstream source("xy");
    CountingInputStream reader(source);
    EXPECT_EQ(reader.peek(), 'x');
    EXPECT_EQ(reader.peek(), 'x');
    EXPECT_EQ(reader.get(), 'x');
    EXPECT_EQ(reader.chars(), 1);
}

TEST(CountingStream, ResetAndLineNumberSetting)
{
    CountingOutputStream counter;
    counter << "abc\nde";
    counter.reset();
    EXPECT_EQ(counter.chars(), 0);
    EXPECT_EQ(counter.lines(), 0);
    EXPECT_EQ(counter.pos(), 0);
    counter << "ab";
    counter.setCurrentLineNumber(10);
    counter << "\nx";
    EXPECT_EQ(counter.lines(), 11);
    EXPECT_EQ(counter.chars(), 4);
    EXPECT_EQ(counter.pos(), 1);
}

// The counter does not take over the failure of its target: it stays good and counts all three
// characters.
TEST(CountingStream, CountsWhatGoesToAFailedTarget)
{
    std::ostringstream target;
    target.setstate(std::ios::badbit);
    CountingOutputStream through(target);
    through << "abc";
    EXPECT_TRUE(through.good());
    EXPECT_EQ(through.chars(), 3);
}

TEST(CountingStream, EmptyBufferReadsNothing)
{
    // With no stream behind it the buffer is at its end at once, and the attempt counts nothing.
    CountingStreamBuf buf;
    EXPECT_EQ(buf.sgetc(), EOF);
    EXPECT_EQ(buf.chars(), 0);
}
