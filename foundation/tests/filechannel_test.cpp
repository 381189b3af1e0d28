/*
 * Logs through real FileChannel objects into a temporary directory and then inspects the files:
 * line format, rotation, archiving, purging, compression and the reports on standard error when a
 * file can't be written. The channel opens its file with the first message, so most tests set
 * properties first and write afterwards. Rotation is decided when a message arrives, before it is
 * written, which explains the line counts used throughout. Tests that need a device node or a
 * mounted file system skip themselves when these can't be made.
 */
#include "kivo/datetimeformat.h"
#include "kivo/datetimeformatter.h"
#include "kivo/exception.h"
#include "kivo/file.h"
#include "kivo/filechannel.h"
#include "kivo/stringtokenizer.h"
#include "kivo/testsupport/externaltool.h"
#include "kivo/testsupport/temporarydirectory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <thread>

#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

using namespace Kivo;

namespace
{

class FileChannelTest : public testing::Test
{
protected:
    // The members are declared in the order dir, log, pChannel because each needs the one before.
    // Destruction runs the other way, so the fixture gives up its channel before the directory is
    // removed.
    FileChannelTest() : pChannel(new FileChannel(log)) { pChannel->setProperty("flush", "false"); }

    void write(const std::string& text)
    {
        pChannel->log(Message("test", text, Message::PRIORITY_INFORMATION));
    }

    std::vector<std::string> files() const
    {
        std::vector<std::string> names;
        File(dir.path()).list(names);
        // Directory order is unspecified; sorted, the result can be compared with a fixed list of
        // names.
        std::sort(names.begin(), names.end());
        return names;
    }

    // Expects setting the property to fail with the given display text.
    void expectRejected(const std::string& name, const std::string& value, const std::string& text)
    {
        try
        {
            // If the value is accepted, ADD_FAILURE records that and lets the test go on to the
            // next one.
            pChannel->setProperty(name, value);
            ADD_FAILURE() << name << " accepted \"" << value << "\"";
        }
        catch (const Exception& exc)
        {
            EXPECT_EQ(text, exc.displayText()) << name << " = \"" << value << "\"";
        }
    }

    Kivo::Test::TemporaryDirectory dir;
    std::string log = dir.file("app.log");
    AutoPtr<FileChannel> pChannel;
};

using Names = std::vector<std::string>;

// With the line end, a message of this text takes 102 bytes in the file; the rotation tests count
// in these units.
const std::string LINE(100, 'x');

} // namespace

TEST_F(FileChannelTest, WithOnlyAPathWritesCrLfLinesAndNeverRotates)
{
    for (int i = 0; i < 100; ++i)
        write(LINE);
    write("last");
    EXPECT_EQ((Names{"app.log"}), files());
    std::string content = dir.readFile("app.log");
    // 100 lines of 102 bytes and the 6 bytes of "last" with its line end make 10206. The 9
    // characters compared next are the last x, its line end, and "last" with its own.
    EXPECT_EQ(100 * (LINE.size() + 2) + 6, content.size());
    EXPECT_EQ("x\r\nlast\r\n", content.substr(content.size() - 9));
    EXPECT_EQ(content.size(), pChannel->size());
    pChannel->close();
    // A closed channel reports no size and no creation date, even though the file still exists.
    EXPECT_EQ(0u, pChannel->size());
    EXPECT_EQ(Timestamp(0), pChannel->creationDate());
}

TEST_F(FileChannelTest, SizeRotationStartsTheNewFileWithTheMessageThatFoundTheLimit)
{
    for (const char* rotation : {"2 K", "2K"})
    {
        pChannel->setProperty("rotation", rotation);
        // 20 lines hold 2040 bytes: the 21st still goes in, the 22nd rotates.
        for (int i = 1; i <= 21; ++i)
            write(LINE);
        EXPECT_EQ((Names{"app.log"}), files()) << rotation;
        write("rotated");
        EXPECT_EQ("rotated\r\n", dir.readFile("app.log")) << rotation;
        // 21 lines are 2142 bytes. The limit is 2 * 1024 = 2048: the 21st line found 2040 bytes
        // and went in, the next one found 2142. With a K of 1000 the 21st would have rotated.
        EXPECT_EQ(21 * (LINE.size() + 2), File(dir.file("app.log.0")).getSize()) << rotation;
        // Closes the channel and clears the directory so that the second spelling of the size
        // starts from nothing.
        pChannel->close();
        File(dir.file("app.log")).remove();
        File(dir.file("app.log.0")).remove();
    }
}

TEST_F(FileChannelTest, AcceptedPropertyValues)
{
    const std::pair<const char*, std::vector<const char*>> accepted[] = {
        {"rotation",
         {"never",        "daily",  "weekly",  "monthly",  "3 daily",       "10 seconds", "5 minutes",
          "2 hours",      "1 days", "2 weeks", "1 months", "2 K",           "10K junk",   "1 M",
          "2147483647 M", "1024",   "12:00",   ":30",      "monday, 23:59", "MON,0:0"}},
        {"archive", {"number", "timestamp"}},
        {"times", {"utc", "local"}},
        {"purgeAge", {"0 seconds", "90 minutes", "12 hours", "2 days", "2 weeks", "6 months"}},
        {"purgeCount", {"1", " 10 ", "5 files"}},
        {"path", {"other.log"}},
    };
    for (const auto& property : accepted)
    {
        for (const char* value : property.second)
        {
            EXPECT_NO_THROW(pChannel->setProperty(property.first, value)) << property.first << " = " << value;
            // The text is returned exactly as it was set, with blanks and trailing words, as in "
            // 10 " or "10K junk", not as the number read from it.
            EXPECT_EQ(value, pChannel->getProperty(property.first));
        }
    }

    // Flags are never refused: "true" in any of the spellings below is stored as "true", and the
    // other values, even "yes", "1" and the empty text, become "false".
    struct Flag
    {
        const char* name;
        const char* value;
        const char* stored;
    } flags[] = {
        {"compress", "TRUE", "true"}, {"compress", "yes", "false"},     {"flush", "True", "true"},
        {"flush", "1", "false"},      {"rotateOnOpen", "true", "true"}, {"rotateOnOpen", "", "false"},
    };
    for (const Flag& flag : flags)
    {
        pChannel->setProperty(flag.name, flag.value);
        EXPECT_EQ(flag.stored, pChannel->getProperty(flag.name)) << flag.name << " = " << flag.value;
    }
}

TEST_F(FileChannelTest, RejectedPropertyValuesKeepThePreviousSetting)
{
    // Valid settings that each rejected value below tries to replace; they are read back and used
    // at the end.
    pChannel->setProperty("rotation", "2 K");
    pChannel->setProperty("archive", "number");
    pChannel->setProperty("purgeAge", "2 weeks");
    // Units are matched exactly: "1 day" and "10 k" fail where "1 days" and "10K" pass. 2147483647
    // is the largest number taken, but it fails with months although it passes with M. Text
    // without a number, such as "" or blanks, is judged as a size of zero.
    const struct
    {
        const char* name;
        const char* value;
        const char* text;
    } rejected[] = {
        {"rotation", "1 day", "Invalid argument: rotation: 1 day"},
        {"rotation", "10 k", "Invalid argument: rotation: 10 k"},
        {"rotation", "0 seconds", "Invalid argument: time span must be greater than zero"},
        {"rotation", "", "Invalid argument: size must be greater than zero"},
        {"rotation", "   ", "Invalid argument: size must be greater than zero"},
        {"rotation", "0 K", "Invalid argument: size must be greater than zero"},
        {"rotation", "monday,10", "Invalid argument: Invalid rotation time specified."},
        {"rotation", "25:00", "Invalid argument: Invalid rotation time specified."},
        {"rotation", "2147483648 K", "Invalid argument: rotation: 2147483648 K"},
        {"rotation", "2147483647 months", "Invalid argument: rotation: 2147483647 months"},
        {"archive", "copy", "Invalid argument: archive: copy"},
        {"purgeAge", "10", "Invalid argument: purgeAge: 10"},
        {"purgeAge", "10 years", "Invalid argument: purgeAge: 10 years"},
        {"purgeAge", "9999999999 days", "Invalid argument: purgeAge: 9999999999 days"},
        {"purgeCount", "99999999999", "Invalid argument: purgeCount: 99999999999"},
        {"colour", "blue", "Property not supported: colour"},
    };
    for (const auto& r : rejected)
        expectRejected(r.name, r.value, r.text);
    EXPECT_EQ("2 K", pChannel->getProperty("rotation"));
    EXPECT_EQ("number", pChannel->getProperty("archive"));
    EXPECT_EQ("2 weeks", pChannel->getProperty("purgeAge"));

    // The rotation by size still works after the rejections.
    for (int i = 0; i < 22; ++i)
        write(LINE);
    // 22 lines are just enough for one rotation at 2 K, which needs the size rule set before the
    // rejections to be still in force.
    EXPECT_EQ((Names{"app.log", "app.log.0"}), files());
}

TEST_F(FileChannelTest, RejectedPurgeCountKeepsThePreviousPurgeWorking)
{
    pChannel->setProperty("rotation", "1 K");
    pChannel->setProperty("purgeCount", "1");
    try
    {
        pChannel->setProperty("purgeCount", "0");
        FAIL() << "a purge count of 0 was accepted";
    }
    catch (const AssertionViolationException& exc)
    {
        // The message has to contain the condition that failed, which tells this case from other
        // violated assertions.
        EXPECT_NE(std::string::npos, exc.message().find("count > 0"));
    }
    EXPECT_EQ("1", pChannel->getProperty("purgeCount"));
    // At 1 K a file takes 11 lines: ten are 1020 bytes, still below 1024, and the eleventh brings
    // it to 1122. So 40 lines rotate at the 12th, 23rd and 34th, and of the three archives the old
    // purge count of 1 leaves one.
    for (int i = 0; i < 40; ++i)
        write(LINE);
    EXPECT_EQ((Names{"app.log", "app.log.0"}), files());
}

TEST_F(FileChannelTest, PurgeCountAndPurgeAgeReplaceEachOther)
{
    pChannel->setProperty("rotation", "1 K");
    pChannel->setProperty("purgeCount", "1");
    // Setting an age replaces the count, so all three archives of the next 40 lines stay, being
    // far younger than a day.
    pChannel->setProperty("purgeAge", "1 days");
    for (int i = 0; i < 40; ++i)
        write(LINE);
    EXPECT_EQ((Names{"app.log", "app.log.0", "app.log.1", "app.log.2"}), files());
    pChannel->setProperty("purgeCount", "2");
    // app.log already holds 7 lines, so the fifth of these causes a fourth rotation, and the new
    // count leaves two archives.
    for (int i = 0; i < 11; ++i)
        write(LINE);
    EXPECT_EQ((Names{"app.log", "app.log.0", "app.log.1"}), files());
}

TEST_F(FileChannelTest, TimesRecreatesTimeRulesAndABadClockIsReportedThen)
{
    // An unknown clock is accepted while no rule depends on time, and rotation by size still works
    // with it. The error comes with the first property that needs a clock, under the name of the
    // property at fault.
    pChannel->setProperty("times", "gmt");
    pChannel->setProperty("rotation", "2 K");
    expectRejected("rotation", "12:00", "Property not supported: times: gmt");
    expectRejected("archive", "timestamp", "Property not supported: times: gmt");
    pChannel->setProperty("times", "utc");
    pChannel->setProperty("rotation", "12:00");
    pChannel->setProperty("archive", "timestamp");
    // Changing the clock now rebuilds the rotation and archive rules, which both use it.
    pChannel->setProperty("times", "local");
    // With time rules in place the bad clock fails at once. Unlike a rejected rotation, the new
    // value is kept and can be read back, but the channel must go on logging.
    expectRejected("times", "gmt", "Property not supported: times: gmt");
    EXPECT_EQ("gmt", pChannel->getProperty("times"));
    EXPECT_EQ("12:00", pChannel->getProperty("rotation"));
    write("still logging");
    EXPECT_EQ("still logging\r\n", dir.readFile("app.log"));
}

TEST_F(FileChannelTest, IntervalRotationStampsTheNewFileBeforeTheMessage)
{
    Timestamp twoHoursAgo = Timestamp() - 2 * Timespan::HOURS;
    // The first line of a file under interval rotation records when it was started. The file
    // itself has only just been written, so this line is what makes it two hours old and due for
    // the one-hour rule.
    std::string tag = RotateByIntervalStrategy::ROTATE_TAG +
                      DateTimeFormatter::format(twoHoursAgo, DateTimeFormat::RFC1036_FORMAT) + "\r\n";
    dir.writeFile("app.log", tag + "old\r\n");
    pChannel->setProperty("rotation", "1 hours");
    write("new");
    EXPECT_EQ(tag + "old\r\n", dir.readFile("app.log.0"));
    std::string content = dir.readFile("app.log");
    EXPECT_EQ(0u, content.find(RotateByIntervalStrategy::ROTATE_TAG));
    // Seven characters: the end of the tag line, then "new" with its own line end. The tag must
    // come first, as the next check of the interval reads it.
    EXPECT_EQ("\r\nnew\r\n", content.substr(content.size() - 7));
    // The new tag holds the present time, so this message isn't due for rotation.
    write("no rotation");
    EXPECT_EQ((Names{"app.log", "app.log.0"}), files());
}

TEST_F(FileChannelTest, RotateOnOpenArchivesOnlyANonEmptyFile)
{
    pChannel->setProperty("rotateOnOpen", "true");
    // Opened twice with nothing to archive: first there is no file, then an empty one. Neither may
    // leave an archive behind.
    pChannel->open();
    pChannel->close();
    dir.writeFile("app.log", "");
    pChannel->open();
    pChannel->close();
    EXPECT_EQ((Names{"app.log"}), files());
    dir.writeFile("app.log", "earlier\r\n");
    // The channel is closed at this point, so logging opens it, and opening moves the earlier
    // content away before the message is written.
    write("later");
    EXPECT_EQ("earlier\r\n", dir.readFile("app.log.0"));
    EXPECT_EQ("later\r\n", dir.readFile("app.log"));
}

TEST_F(FileChannelTest, FailingArchiveLosesNoMessages)
{
    // The archive name of a log file with the longest allowed name is too
    // long for the file system, so every archive fails.
    std::string longLog = dir.file(std::string(255, 'a'));
    AutoPtr<FileChannel> pLong(new FileChannel(longLog));
    // "one" and "two" take 5 bytes each with their line ends, so the file stands at the limit of
    // 10 when "three" arrives. The message has to go into the old file if that can't be moved
    // away.
    pLong->setProperty("rotation", "10");
    pLong->setProperty("purgeCount", "1");
    for (const char* text : {"one", "two", "three"})
        pLong->log(Message("test", text, Message::PRIORITY_INFORMATION));
    EXPECT_EQ("one\r\ntwo\r\nthree\r\n", dir.readFile(std::string(255, 'a')));
}

TEST_F(FileChannelTest, ConcurrentLoggingWithCompressionKeepsEveryLineWhole)
{
    if (!Kivo::Test::haveCommand("zcat"))
        GTEST_SKIP() << "zcat is not installed";
    // 1000 lines of 118 to 120 bytes against a limit of 4096 cause more than twenty rotations
    // while the threads are writing.
    pChannel->setProperty("rotation", "4 K");
    pChannel->setProperty("compress", "true");
    const int threads = 4;
    const int perThread = 250;
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
    {
        workers.emplace_back(
            [this, t]
            {
                for (int i = 0; i < perThread; ++i)
                    write("thread " + std::to_string(t) + " line " + std::to_string(i) + " " + LINE);
            });
    }
    for (std::thread& worker : workers)
        worker.join();
    pChannel = nullptr; // waits for a compression in progress

    std::string all;
    for (const std::string& name : files())
    {
        std::string path = Kivo::Test::shellQuote(dir.file(name));
        // An archive is compressed or plain, so the name decides how it is read; the joined text
        // then covers the log as a whole.
        all += name.size() > 3 && name.compare(name.size() - 3, 3, ".gz") == 0
                   ? Kivo::Test::runCommand("zcat " + path)
                   : dir.readFile(name);
    }
    std::set<std::string> seen;
    StringTokenizer lines(all, "\n", StringTokenizer::IGNORE_EMPTY);
    for (const std::string& line : lines)
    {
        // The split was at the line feed, so an intact line still ends with its carriage return.
        ASSERT_EQ('\r', line.back()) << line;
        seen.insert(line);
    }
    // The texts are all different, so the set shows that none is missing, and the total count
    // shows that none was written twice or torn into pieces.
    EXPECT_EQ(std::size_t(threads * perThread), seen.size());
    EXPECT_EQ(std::size_t(threads * perThread), lines.count());
}

TEST_F(FileChannelTest, AFileThatCannotBeWrittenFailsNoMessageAndIsReportedOnce)
{
    // The device that fails every write, under a name of the test's own
    // that nothing else writes to.
    const std::string full = dir.file("full");
    if (::mknod(full.c_str(), S_IFCHR | 0666, makedev(1, 7)) != 0)
        GTEST_SKIP() << "cannot make a device node here (needs root)";
    // Two ways to fail: the first path can be opened but not written, the second lies in a
    // directory that doesn't exist.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {full, "cannot write the log file " + full + ": "},
        {dir.file("missing/app.log"), "cannot write the log file " + dir.file("missing/app.log") + ": "},
    };
    for (const auto& [path, report] : cases)
    {
        SCOPED_TRACE(path);
        AutoPtr<FileChannel> pFailing(new FileChannel(path));
        testing::internal::CaptureStderr();
        for (int i = 0; i < 20; ++i)
            EXPECT_NO_THROW(pFailing->log(Message("test", "lost", Message::PRIORITY_ERROR)));
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(0u, said.find(report)) << said;
        // A single line end for 20 messages: the failure is reported with the first one, and the
        // messages themselves aren't repeated on standard error.
        EXPECT_EQ(1, std::count(said.begin(), said.end(), '\n')) << said;
    }
}

TEST_F(FileChannelTest, ASecondWriterOfTheLogSendsEveryMessageToStandardError)
{
    const std::string path = dir.file("app.log");
    AutoPtr<FileChannel> pFirst(new FileChannel(path));
    // The first message makes this channel the owner of the file, which it stays until close().
    pFirst->log(Message("test", "first", Message::PRIORITY_INFORMATION));
    AutoPtr<FileChannel> pSecond(new FileChannel(path));
    testing::internal::CaptureStderr();
    // Here, unlike with a failing device, the messages themselves must appear on standard error,
    // each as a line of its own after a single notice.
    for (const char* text : {"one", "two", "the fatal reason it ends"})
        EXPECT_NO_THROW(pSecond->log(Message("test", text, Message::PRIORITY_FATAL)));
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ("cannot write the log file " + path +
                  ": another process writes it; messages go to standard error until it can be written\n"
                  "one\ntwo\nthe fatal reason it ends\n",
              said);
    EXPECT_EQ("first\r\n", dir.readFile("app.log"));

    // Once the first writer is gone, the second one writes the file.
    pFirst->close();
    // The second channel tries the file again with each message and needs no reopening. Ownership
    // changes with it, so the first channel is refused next, and the messages sent to standard
    // error earlier aren't added to the file.
    pSecond->log(Message("test", "after", Message::PRIORITY_INFORMATION));
    pFirst->log(Message("test", "refused in turn", Message::PRIORITY_INFORMATION));
    EXPECT_EQ("first\r\nafter\r\n", dir.readFile("app.log"));
}

namespace
{

// A file system of 64 KiB mounted for the test, so that it can fill up.
class SmallDisk
{
public:
    explicit SmallDisk(const std::string& path) : _path(path)
    {
        // The mount point has to exist before the mount. If mounting fails, mounted() returns
        // false and the test skips.
        File(path).createDirectories();
        _mounted = ::mount("tmpfs", path.c_str(), "tmpfs", 0, "size=64k") == 0;
    }
    ~SmallDisk()
    {
        // Detaching succeeds even while a file on the disk is still open, and the mount has to be
        // gone before the temporary directory is removed.
        if (_mounted)
            ::umount2(_path.c_str(), MNT_DETACH);
    }
    // A copy would unmount the same path a second time.
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool mounted() const { return _mounted; }
    // Writes a file until the disk is full.
    void fill(const std::string& name) const
    {
        std::ofstream filler(_path + "/" + name, std::ios::binary);
        const std::string block(4096, 'f');
        // 64 blocks of 4096 bytes are 256 KiB, four times the size of the disk, so the loop
        // normally ends with the failed stream. Flushing after each block brings the error to
        // light at once.
        for (int i = 0; i < 64 && filler.write(block.data(), std::streamsize(block.size())); ++i)
            filler.flush();
    }

private:
    std::string _path;
    bool _mounted = false;
};

} // namespace

TEST_F(FileChannelTest, AFullDiskLosesOnlyTheMessagesThatFoundItFull)
{
    SmallDisk disk(dir.file("disk"));
    if (!disk.mounted())
        GTEST_SKIP() << "cannot mount a tmpfs here (needs root)";
    // Hides the fixture's channel. It is declared after the disk and so released before the
    // unmount.
    AutoPtr<FileChannel> pChannel(new FileChannel(dir.file("disk/app.log")));
    // Lines of a page each: a message that finds the disk full cannot go
    // into the rest of the page of the one before.
    auto page = [](std::string text)
    {
        // 4094 characters and the two of the line end fill a block of 4096 bytes.
        text.resize(4094, '.');
        return text;
    };
    auto write = [&](const std::string& text)
    { pChannel->log(Message("test", page(text), Message::PRIORITY_INFORMATION)); };
    write("before");
    testing::internal::CaptureStderr();
    for (int round = 0; round < 2; ++round)
    {
        disk.fill("filler");
        for (int i = 0; i < 10; ++i)
            EXPECT_NO_THROW(write("lost"));
        // Makes room again. The next message must reach the file without any call to reopen the
        // channel, and the second round shows that a new failure is reported anew.
        File(dir.file("disk/filler")).remove();
        write("after " + std::to_string(round));
    }
    const std::string said = testing::internal::GetCapturedStderr();
    // Reported once for each time the disk was full.
    EXPECT_EQ(2, std::count(said.begin(), said.end(), '\n')) << said;
    const std::string written = dir.readFile("disk/app.log");
    // The comparison covers the entire file, so a "lost" message written in part would be noticed
    // as well.
    EXPECT_EQ(page("before") + "\r\n" + page("after 0") + "\r\n" + page("after 1") + "\r\n", written);
}
