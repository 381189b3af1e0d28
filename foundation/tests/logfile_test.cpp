/*
 * Writes log lines to files in a temporary directory and then inspects the files themselves: their
 * content, size, dates, permissions and links. Constructing a log file object does not create the
 * file; the first write opens or creates it, so errors about a missing directory, a second writer
 * or a symbolic link surface from write(). An object whose open failed can be written to again
 * once the cause is gone.
 */
#include "kivo/exception.h"
#include "kivo/file.h"
#include "kivo/logfile.h"
#include "kivo/testsupport/temporarydirectory.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace Kivo;

TEST(LogFile, AppendsLinesEndingInCrLf)
{
    Kivo::Test::TemporaryDirectory dir;
    {
        LogFile file(dir.file("new.log"));
        file.write("abc", false);
        file.write("line\n", true);
    }
    // CR LF is added even to text that already ends in a newline, so the second record ends in LF
    // CR LF.
    EXPECT_EQ("abc\r\nline\n\r\n", dir.readFile("new.log"));

    std::string path = dir.writeFile("old.log", "earlier\r\n");
    LogFile file(path);
    // The file is read below while it is still open, so a write without the second argument must
    // have reached it by then.
    file.write("later");
    EXPECT_EQ("earlier\r\nlater\r\n", dir.readFile("old.log"));
}

TEST(LogFile, SizeBeforeAndAfterOpening)
{
    Kivo::Test::TemporaryDirectory dir;
    LogFile missing(dir.file("missing.log"));
    EXPECT_EQ(0u, missing.size());
    EXPECT_FALSE(File(dir.file("missing.log")).exists());

    LogFile file(dir.writeFile("app.log", std::string(100, 'x')));
    EXPECT_EQ(100u, file.size());
    file.write("abc");
    // 100 bytes were there already, and the write adds 3 for the text and 2 for CR LF.
    EXPECT_EQ(105u, file.size());
    EXPECT_EQ(dir.file("app.log"), file.path());
}

TEST(LogFile, CreationDateFollowsTheEmptyFileRule)
{
    Kivo::Test::TemporaryDirectory dir;
    const Timestamp modified(Timestamp::TimeVal(1000000000) * Timestamp::resolution());

    // An empty file's date is its modification time, which a test can set.
    File empty(dir.writeFile("empty.log", ""));
    empty.setLastModified(modified);
    EXPECT_EQ(modified, LogFile(empty.path()).creationDate());

    File full(dir.writeFile("full.log", "x"));
    full.setLastModified(modified);
    EXPECT_EQ(full.created(), LogFile(full.path()).creationDate());

    // Without a file the date cannot lie before this moment, and after the write it must not be
    // later than the file's modification time.
    Timestamp before;
    LogFile missing(dir.file("missing.log"));
    EXPECT_LE(before, missing.creationDate());
    missing.write("x");
    EXPECT_LE(missing.creationDate(), File(missing.path()).getLastModified());
}

TEST(LogFile, SecondWriterIsRefusedAndReadersAreNot)
{
    Kivo::Test::TemporaryDirectory dir;
    LogFile first(dir.file("app.log"));
    first.write("first");
    // The second object is built without complaint; the refusal comes at its first write, with the
    // path as the message.
    LogFile second(dir.file("app.log"));
    try
    {
        second.write("second");
        FAIL() << "a second writer was let in";
    }
    catch (const OpenFileException& exc)
    {
        EXPECT_EQ(dir.file("app.log"), exc.message());
    }
    EXPECT_EQ("first\r\n", dir.readFile("app.log"));

    // A device every program shares takes any number of writers.
    LogFile nullFirst("/dev/null"), nullSecond("/dev/null");
    EXPECT_NO_THROW(nullFirst.write("first", false));
    EXPECT_NO_THROW(nullSecond.write("second", true)) << "a device has nothing to sync";
}

TEST(LogFile, FailedOpenIsRetriedAtTheNextWrite)
{
    Kivo::Test::TemporaryDirectory dir;
    LogFile file(dir.file("sub/app.log"));
    EXPECT_THROW(file.write("lost"), OpenFileException);
    File(dir.file("sub")).createDirectory();
    file.write("kept");
    EXPECT_EQ("kept\r\n", dir.readFile("sub/app.log"));
}

TEST(LogFile, IsPrivateAndNeverWrittenThroughAPlantedLink)
{
    Kivo::Test::TemporaryDirectory dir;
    // Even with a permissive umask nobody but the owner and group reads it.
    const mode_t oldMask = ::umask(0);
    {
        LogFile file(dir.file("new.log"));
        file.write("x");
    }
    ::umask(oldMask);
    // The process-wide mask is back in place by now, because a failed ASSERT leaves the test at
    // once.
    struct stat st;
    ASSERT_EQ(0, ::stat(dir.file("new.log").c_str(), &st));
    EXPECT_EQ(0640u, st.st_mode & 07777);

    // An existing log left writable for everyone loses that right.
    std::string open = dir.writeFile("open.log", "");
    ASSERT_EQ(0, ::chmod(open.c_str(), 0666));
    LogFile(open).write("x");
    ASSERT_EQ(0, ::stat(open.c_str(), &st));
    // Of 0666 only the others' write bit goes; the group keeps its own and everyone can still
    // read.
    EXPECT_EQ(0664u, st.st_mode & 07777);

    // A link planted at the log's name is refused, its target untouched.
    std::string victim = dir.writeFile("victim", "precious");
    ASSERT_EQ(0, ::symlink(victim.c_str(), dir.file("linked.log").c_str()));
    EXPECT_THROW(LogFile(dir.file("linked.log")).write("planted"), OpenFileException);
    EXPECT_EQ("precious", dir.readFile("victim"));
    // Here the link's target does not exist, and the refused open must not create it.
    ASSERT_EQ(0, ::symlink(dir.file("nowhere").c_str(), dir.file("dangling.log").c_str()));
    EXPECT_THROW(LogFile(dir.file("dangling.log")).write("planted"), OpenFileException);
    EXPECT_FALSE(File(dir.file("nowhere")).exists());

    // The standard streams' root-owned links stay usable as log paths.
    EXPECT_NO_THROW(LogFile("/dev/stderr").write("a log line on stderr", false));
}
