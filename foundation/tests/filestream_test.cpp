/*
 * Checks the file streams against real files in a temporary directory, and against the devices
 * /dev/null and /dev/full. A file is prepared through the directory helper, changed through a
 * stream, then read back by path. Output may sit in the stream's buffer, so the stream is closed,
 * or its block left, before the content is compared.
 */
#include "kivo/exception.h"
#include "kivo/filestream.h"
#include "kivo/testsupport/temporarydirectory.h"

#include <gtest/gtest.h>

#include <string>

using namespace Kivo;
using Kivo::Test::TemporaryDirectory;

namespace {

// Offset i holds 'a' + i % 26, so neighbours differ and a position off by one shows: text[5000] is
// 'i', as 5000 % 26 is 8.
std::string bigText(std::size_t size)
{
    std::string text;
    for (std::size_t i = 0; i < size; ++i)
        text += char('a' + i % 26);
    return text;
}

} // namespace

TEST(FileStream, OpenModesCreateTruncateOrKeep)
{
    TemporaryDirectory tmp;
    std::string path = tmp.writeFile("f.txt", "hello world");

    {
        FileOutputStream out(path, std::ios::out);
        out << "HELLO";
    }
    EXPECT_EQ(tmp.readFile("f.txt"), "HELLO world") << "out alone does not truncate";
    {
        FileOutputStream out(path, std::ios::out | std::ios::trunc);
        out << "new";
    }
    EXPECT_EQ(tmp.readFile("f.txt"), "new");
    {
        FileOutputStream out(path, std::ios::app);
        out << "er";
        // The file holds "newer" by now. The seek asks for offset 0, yet the "!" must land behind
        // the "r".
        out.seekp(0);
        out << "!";
    }
    EXPECT_EQ(tmp.readFile("f.txt"), "newer!") << "app writes every flush at the end";
    {
        FileOutputStream out(tmp.file("created.txt"), std::ios::out);
        out << "x";
    }
    EXPECT_EQ(tmp.readFile("created.txt"), "x");

    try
    {
        FileInputStream in(tmp.file("missing.txt"));
        FAIL() << "a missing file opened for reading";
    }
    catch (const FileNotFoundException& exc)
    {
        EXPECT_EQ(exc.message(), tmp.file("missing.txt"));
    }
}

TEST(FileStream, TellgCountsConsumedCharactersNotTheReadAhead)
{
    TemporaryDirectory tmp;
    std::string text = bigText(10000);
    std::string path = tmp.writeFile("big.txt", text);
    FileInputStream in(path);
    char buffer[10];
    in.read(buffer, 10);
    EXPECT_EQ(in.tellg(), std::streampos(10));
    in.seekg(5000);
    EXPECT_EQ(in.get(), text[5000]);
    // One character was taken at 5000, so the position is 5001 however much the buffer holds.
    EXPECT_EQ(in.tellg(), std::streampos(5001));

    // After a refill, four characters can be put back, a fifth cannot.
    in.seekg(0);
    // This length ends exactly where the buffer does, so the peek below has to refill it. After a
    // shorter read, old characters would still be in place and more than four could be put back.
    std::string first(4092, '\0');
    in.read(&first[0], 4092);
    EXPECT_EQ(in.peek(), text[4092]) << "refills the buffer";
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(bool(in.unget())) << i;
    EXPECT_FALSE(bool(in.unget()));
}

TEST(FileStream, ReadAfterWriteSeesTheFileAndPendingOutputIsWritten)
{
    TemporaryDirectory tmp;
    std::string path = tmp.writeFile("rw.txt", "0123456789");
    FileStream io(path, std::ios::in | std::ios::out);
    // Reading and writing share one position: "ab" covers offsets 0 and 1, so the next character
    // read is the '2' at offset 2.
    io << "ab";
    char c = 0;
    io.get(c);
    EXPECT_EQ(c, '2');
    io.close();
    EXPECT_EQ(tmp.readFile("rw.txt"), "ab23456789");
}

TEST(FileStream, OneWriterAtATimeReadersAlwaysWelcome)
{
    TemporaryDirectory tmp;
    std::string path = tmp.writeFile("shared.txt", "data");
    FileOutputStream writer(path, std::ios::out);
    try
    {
        // Truncation is requested on purpose: the refusal has to come before the file is emptied.
        FileOutputStream second(path, std::ios::out | std::ios::trunc);
        FAIL() << "a second writer was admitted";
    }
    catch (const FileException& exc)
    {
        EXPECT_EQ(exc.message(), "sharing violation: " + path);
    }
    EXPECT_EQ(tmp.readFile("shared.txt"), "data") << "the refused writer truncated nothing";
    // The first writer is still open here, so this shows that a reader is admitted beside it.
    FileInputStream reader(path);
    std::string content;
    reader >> content;
    EXPECT_EQ(content, "data");
    // Closing gives up the writer's claim; without it the third open would be refused like the
    // second.
    writer.close();
    FileOutputStream third(path, std::ios::out);
    EXPECT_TRUE(third.good());

    // A device every program shares takes any number of writers.
    FileOutputStream nullFirst("/dev/null", std::ios::out);
    EXPECT_NO_THROW(FileOutputStream("/dev/null", std::ios::out) << "second");
    EXPECT_NO_THROW(FileOutputStream("/dev/null", std::ios::out | std::ios::trunc) << "third")
        << "a device has nothing to truncate";
}

TEST(FileStream, CloseReportsAFailedFinalFlush)
{
    FileOutputStream never;
    // Closing a stream that was never opened must leave its state good.
    never.close();
    EXPECT_TRUE(never.good());

    // /dev/full accepts the open and fails every write.
    FileOutputStream full("/dev/full", std::ios::out);
    full << "lost";
    EXPECT_TRUE(full.good()) << "still buffered";
    // The four buffered bytes reach the device here, so the failure shows up as badbit after close
    // rather than at the insertion.
    full.close();
    EXPECT_TRUE(full.bad());

    TemporaryDirectory tmp;
    FileInputStream reopened;
    reopened.open(tmp.writeFile("again.txt", "x"), std::ios::in);
    reopened.close();
    // A second open on the same object must work after close, with reading starting again at the
    // first character.
    reopened.open(tmp.file("again.txt"), std::ios::in);
    EXPECT_EQ(reopened.get(), 'x');
}
