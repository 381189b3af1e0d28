/*
 * Exercises Pipe directly and through its input and output streams, including a round trip through
 * a child process. The tests lean on the rules of system pipes: a reader sees end of data once no
 * write end is open, and writing without a reader is an error.
 */
#include "kivo/bugcheck.h"
#include "kivo/pipe.h"
#include "kivo/pipestream.h"
#include "kivo/process.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <string>
#include <vector>

using namespace Kivo;

TEST(PipeTest, ReadsWhatWasWrittenThenEndOfData)
{
    Pipe pipe;
    EXPECT_EQ(pipe.writeData("hello", 5), 5);
    // Without this the second read would wait for more data instead of returning 0.
    pipe.close(Pipe::CLOSE_WRITE_END);
    pipe.close(Pipe::CLOSE_WRITE_END); // twice: nothing more happens

    char buffer[100];
    EXPECT_EQ(pipe.readData(buffer, sizeof(buffer)), 5);
    EXPECT_EQ(std::string(buffer, 5), "hello");
    EXPECT_EQ(pipe.readData(buffer, sizeof(buffer)), 0);
}

TEST(PipeTest, CopiesShareOnePipe)
{
    Pipe pipe;
    Pipe copy(pipe);
    Pipe assigned;
    assigned = pipe;
    pipe.writeData("abc", 3);
    char buffer[3];
    // Takes "a" through one copy and "bc" through the other, which works only if both read from
    // the same pipe.
    ASSERT_EQ(copy.readData(buffer, 1), 1);
    ASSERT_EQ(assigned.readData(buffer + 1, 2), 2);
    EXPECT_EQ(std::string(buffer, 3), "abc");
    EXPECT_EQ(copy.readHandle(), pipe.readHandle());
}

TEST(PipeTest, DescriptorsAreCloseOnExec)
{
    Pipe pipe;
    // A descriptor that survived exec in an unrelated child would keep the pipe open and hold back
    // end of data.
    EXPECT_TRUE(fcntl(pipe.readHandle(), F_GETFD) & FD_CLOEXEC);
    EXPECT_TRUE(fcntl(pipe.writeHandle(), F_GETFD) & FD_CLOEXEC);
}

TEST(PipeTest, WriteWithoutReaderFailsAndDoesNotEndTheProcess)
{
    Pipe pipe;
    pipe.close(Pipe::CLOSE_READ_END);
    // Such a write raises SIGPIPE, which ends a process by default. Reaching the second attempt
    // shows that it was turned into an exception.
    EXPECT_THROW(pipe.writeData("x", 1), WriteFileException);
    EXPECT_THROW(pipe.writeData("x", 1), WriteFileException);
}

TEST(PipeTest, UsingAClosedEndIsAnAssertionViolation)
{
    Pipe pipe;
    pipe.close();
    char c;
    EXPECT_THROW(pipe.readData(&c, 1), AssertionViolationException);
    EXPECT_THROW(pipe.writeData(&c, 1), AssertionViolationException);
}

TEST(PipeStreamTest, StreamsThroughAChildProcess)
{
    Pipe in, out;
    ProcessHandle handle = Process::launch("cat", {}, &in, &out, nullptr);
    PipeOutputStream toChild(in);
    PipeInputStream fromChild(out);
    // The child gets 11 + 5000 + 5 = 5016 bytes before anything is read back, which has to fit
    // into the pipes; a far larger text could block both sides.
    const std::string big(5000, 'x'); // more than one buffer
    toChild << "first line\n" << big << "\nlast";
    // Sends the buffered rest and ends cat's input, so that cat exits and getline below reaches
    // end of data.
    toChild.close();
    EXPECT_TRUE(toChild.good());

    std::string line;
    std::vector<std::string> lines;
    while (std::getline(fromChild, line))
        lines.push_back(line);
    EXPECT_EQ(lines, (std::vector<std::string>{"first line", big, "last"}));
    EXPECT_TRUE(fromChild.eof());
    EXPECT_EQ(handle.wait(), 0);
}

TEST(PipeStreamTest, WritingWithoutReaderMakesTheStreamBad)
{
    Pipe pipe;
    pipe.close(Pipe::CLOSE_READ_END);
    PipeOutputStream ostr(pipe);
    // The flush forces the write, and with it the error, to happen before the check.
    ostr << "lost" << std::flush;
    EXPECT_TRUE(ostr.bad());
}
