/*
 * Tests how a full log file is moved aside under a numbered or time-stamped name, and how archives
 * are compressed in the background. Files are mostly created with their own name as content, so a
 * map of names to contents shows where each one ended up. The fixture runs a strategy on app.log
 * in a temporary directory; the compression tests wait for the background work and read the result
 * with the gzip tools, or are skipped without them.
 */
#include "kivo/archivestrategy.h"
#include "kivo/exception.h"
#include "kivo/file.h"
#include "kivo/testsupport/externaltool.h"
#include "kivo/testsupport/randomdata.h"
#include "kivo/testsupport/temporarydirectory.h"
#include "kivo/testsupport/waituntil.h"
#include "kivo/testsupport/zonescope.h"

#include "logtesttools.h"

#include <gtest/gtest.h>

#include <map>

#include <sys/stat.h>
#include <unistd.h>

using namespace Kivo;
using Kivo::Test::ManualClock;
using Kivo::Test::utc;

namespace
{

class ArchiveStrategyTest : public testing::Test
{
protected:
    // Writes each named file with its name as content.
    void create(std::initializer_list<const char*> names)
    {
        for (const char* name : names)
            dir.writeFile(name, name);
    }

    // Every file of the directory with its content.
    std::map<std::string, std::string> contents() const
    {
        // Reads the listed entries as files, so it suits tests whose directory holds nothing but
        // files.
        std::vector<std::string> names;
        File(dir.path()).list(names);
        std::map<std::string, std::string> result;
        for (const std::string& name : names)
            result[name] = dir.readFile(name);
        return result;
    }

    // Hands the log to the strategy and checks that a new, empty log under the same path comes
    // back. The maps expected afterwards contain no app.log, so a new log that nobody wrote to
    // must leave no file.
    void archive(ArchiveStrategy& strategy)
    {
        std::unique_ptr<LogFile> pFile = strategy.archive(std::unique_ptr<LogFile>(new LogFile(log)));
        EXPECT_EQ(log, pFile->path());
        EXPECT_EQ(0u, pFile->size());
    }

    // Compression runs in the background, so this waits for both signs of its end: the .gz file
    // exists and the plain one is gone. The .gz alone could still be incomplete.
    bool compressed(const std::string& name) const
    {
        return Kivo::Test::waitUntil(
            [&] { return File(dir.file(name + ".gz")).exists() && !File(dir.file(name)).exists(); });
    }

    std::string unzip(const std::string& name) const
    {
        std::string path = Kivo::Test::shellQuote(dir.file(name));
        // gzip -t checks the whole file first, so damage is found apart from a difference in
        // content.
        Kivo::Test::runCommand("gzip -t " + path);
        return Kivo::Test::runCommand("zcat " + path);
    }

    Kivo::Test::TemporaryDirectory dir;
    // Must stay below dir, since members are initialised in the order of their declaration and
    // this one uses dir.
    std::string log = dir.file("app.log");
};

using Files = std::map<std::string, std::string>;

} // namespace

TEST_F(ArchiveStrategyTest, ByNumberShiftsUpToTheFirstGap)
{
    ArchiveByNumberStrategy strategy;
    create({"app.log", "app.log.0", "app.log.1"});
    archive(strategy);
    EXPECT_EQ((Files{{"app.log.0", "app.log"}, {"app.log.1", "app.log.0"}, {"app.log.2", "app.log.1"}}),
              contents());

    // With .1 missing, only .0 has to move: it becomes .1, the new archive becomes .0, and .2
    // stays as it is.
    File(dir.file("app.log.1")).remove();
    create({"app.log"});
    archive(strategy);
    EXPECT_EQ((Files{{"app.log.0", "app.log"}, {"app.log.1", "app.log"}, {"app.log.2", "app.log.1"}}),
              contents());
}

TEST_F(ArchiveStrategyTest, ByTimestampNamesAndRenumbersWithinOneMillisecond)
{
    // The clock stands still, so both archives get the stamp 20240131235959123, which is the date,
    // the time and three digits of milliseconds.
    ManualClock clock(utc(2024, 1, 31, 23, 59, 59, 123));
    ArchiveByTimestampStrategy<DateTime> strategy(clock.clock());
    create({"app.log"});
    archive(strategy);
    EXPECT_EQ((Files{{"app.log.20240131235959123", "app.log"}}), contents());

    // On a clash the newer archive takes the plain stamp and the older one moves to the suffix .0.
    dir.writeFile("app.log", "second");
    archive(strategy);
    EXPECT_EQ((Files{{"app.log.20240131235959123", "second"}, {"app.log.20240131235959123.0", "app.log"}}),
              contents());
}

TEST_F(ArchiveStrategyTest, ByLocalTimestampUsesWallClockDigits)
{
    // In this POSIX notation -2 means two hours ahead of UTC, so 23:59:59 on 31 January becomes
    // 01:59:59 on 1 February.
    Kivo::Test::ZoneScope zone("XXX-2");
    ManualClock clock(utc(2024, 1, 31, 23, 59, 59, 123));
    ArchiveByTimestampStrategy<LocalDateTime> strategy(clock.clock());
    create({"app.log"});
    archive(strategy);
    EXPECT_EQ((Files{{"app.log.20240201015959123", "app.log"}}), contents());
}

TEST_F(ArchiveStrategyTest, CompressesInTheBackgroundAndMovesCompressedArchives)
{
    if (!Kivo::Test::haveCommand("gzip"))
        GTEST_SKIP() << "gzip is not installed";
    std::string data = Kivo::Test::randomBytes(100000, 7);
    dir.writeFile("app.log", data);
    ArchiveByNumberStrategy strategy;
    strategy.setCompression(true);
    archive(strategy);
    // The first compression must be over before the next archiving, which is meant to find
    // app.log.0.gz and no plain file.
    ASSERT_TRUE(compressed("app.log.0"));
    EXPECT_EQ(data, unzip("app.log.0.gz"));

    // A compressed archive moves on as it is; the new one is compressed.
    create({"app.log"});
    archive(strategy);
    ASSERT_TRUE(compressed("app.log.0"));
    EXPECT_EQ(data, unzip("app.log.1.gz"));
    EXPECT_EQ("app.log", unzip("app.log.0.gz"));
    EXPECT_EQ(2u, contents().size());
}

// Without compression a .gz file does not occupy its number: the new archive becomes app.log.0 and
// the compressed one stays at .0.
TEST_F(ArchiveStrategyTest, CompressedArchivesAreNotSeenWithoutCompression)
{
    create({"app.log", "app.log.0.gz"});
    ArchiveByNumberStrategy strategy;
    archive(strategy);
    EXPECT_EQ((Files{{"app.log.0", "app.log"}, {"app.log.0.gz", "app.log.0.gz"}}), contents());
}

TEST_F(ArchiveStrategyTest, CompressorReplacesAStaleTargetAndKeepsThePlainFileOnFailure)
{
    if (!Kivo::Test::haveCommand("gzip"))
        GTEST_SKIP() << "gzip is not installed";
    ArchiveCompressor compressor;
    // What a compression cut short left behind, longer than the new output.
    create({"app.log.0"});
    // Random bytes hardly compress, so the old file is far longer than the new output; writing
    // over it without truncation would leave a tail that unzip() notices.
    dir.writeFile("app.log.0.gz", Kivo::Test::randomBytes(100000, 3));
    ActiveResult<Void> result = compressor.compress(dir.file("app.log.0"));
    result.wait();
    EXPECT_FALSE(result.failed());
    EXPECT_EQ("app.log.0", unzip("app.log.0.gz"));
    EXPECT_FALSE(File(dir.file("app.log.0")).exists());

    // The compressed file cannot be created: the plain one stays.
    create({"app.log.1"});
    // A directory under the target's name makes creating the file fail, whatever rights the test
    // runs with.
    File(dir.file("app.log.1.gz")).createDirectory();
    result = compressor.compress(dir.file("app.log.1"));
    result.wait();
    EXPECT_TRUE(result.failed());
    EXPECT_EQ("app.log.1", dir.readFile("app.log.1"));
}

TEST_F(ArchiveStrategyTest, CompressedArchiveIsPrivateAndReplacesAPlantedLink)
{
    if (!Kivo::Test::haveCommand("gzip"))
        GTEST_SKIP() << "gzip is not installed";
    std::string victim = dir.writeFile("victim", "precious");
    // A write that followed this link would change victim, whose content is compared below.
    ASSERT_EQ(0, ::symlink(victim.c_str(), dir.file("app.log.0.gz").c_str()));
    create({"app.log.0"});
    ArchiveCompressor compressor;
    // With an empty mask the mode seen below is the one the compressor asks for, not one narrowed
    // by the process.
    const mode_t oldMask = ::umask(0);
    ActiveResult<Void> result = compressor.compress(dir.file("app.log.0"));
    result.wait();
    ::umask(oldMask);
    EXPECT_FALSE(result.failed());
    EXPECT_EQ("precious", dir.readFile("victim"));
    struct stat st;
    // lstat() does not follow links, so a regular file here proves that the link itself was
    // replaced.
    ASSERT_EQ(0, ::lstat(dir.file("app.log.0.gz").c_str(), &st));
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(0640u, st.st_mode & 07777);
    EXPECT_EQ("app.log.0", unzip("app.log.0.gz"));
}
