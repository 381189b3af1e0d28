/*
 * Checks which archived log files the purge strategies delete, by count and by age. Each test
 * creates small files with chosen modification times in a temporary directory, runs one purge, and
 * compares the sorted names that remain.
 */
#include "kivo/exception.h"
#include "kivo/file.h"
#include "kivo/path.h"
#include "kivo/purgestrategy.h"
#include "kivo/testsupport/temporarydirectory.h"

#include "logtesttools.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>

using namespace Kivo;
using Kivo::Test::ManualClock;
using Kivo::Test::utc;

namespace
{

class PurgeStrategyTest : public testing::Test
{
protected:
    // Creates the file with the given modification time.
    void create(const std::string& name, const Timestamp& modified)
    {
        // The time is set after the file is written, because writing would replace it with the
        // current time.
        File(dir.writeFile(name, name)).setLastModified(modified);
    }

    std::vector<std::string> remaining() const
    {
        std::vector<std::string> names;
        File(dir.path()).list(names);
        // Directory listings have no fixed order, so the names are sorted for the comparison.
        std::sort(names.begin(), names.end());
        return names;
    }

    Kivo::Test::TemporaryDirectory dir;
    // Declared after dir because its initializer uses it; members are initialized in declaration
    // order.
    std::string log = dir.file("app.log");
    Timestamp now = utc(2024, 5, 1);
};

using Names = std::vector<std::string>;

} // namespace

TEST_F(PurgeStrategyTest, ByCountKeepsTheNewestArchives)
{
    // The log itself is the oldest file yet stays, since it is no archive. Of the archives, those
    // 1 and 2 days old are kept and the one 3 days old goes, so age decides and not the number in
    // the name.
    create("app.log", now - 10 * Timespan::DAYS);
    create("app.log.0", now - Timespan::DAYS);
    create("app.log.1", now - 3 * Timespan::DAYS);
    create("app.log.2", now - 2 * Timespan::DAYS);
    PurgeByCountStrategy(2).purge(log);
    EXPECT_EQ((Names{"app.log", "app.log.0", "app.log.2"}), remaining());
    EXPECT_THROW(PurgeByCountStrategy(0), AssertionViolationException);
}

TEST_F(PurgeStrategyTest, ArchivesAreNamesWithTheLogNameAndADot)
{
    for (const char* name :
         {"app.log", "app.log.bak", "app.log.0.gz", "app.logx", "App.log.0", "other.log.0"})
        create(name, now - Timespan::DAYS);
    PurgeByAgeStrategy(Timespan(0)).purge(log);
    EXPECT_EQ((Names{"App.log.0", "app.log", "app.logx", "other.log.0"}), remaining());
}

TEST_F(PurgeStrategyTest, ByAgeDeletesWhatReachedTheAge)
{
    create("app.log.0", now - 7 * Timespan::DAYS);
    // One second short of seven days, so it stays, while app.log.0 at exactly seven days is
    // deleted.
    create("app.log.1", now - 7 * Timespan::DAYS + Timespan::SECONDS);
    create("app.log.2", now - 8 * Timespan::DAYS);
    ManualClock clock(now);
    PurgeByAgeStrategy(Timespan(7 * Timespan::DAYS), clock.clock()).purge(log);
    EXPECT_EQ((Names{"app.log.1"}), remaining());
}

TEST_F(PurgeStrategyTest, RelativePathIsResolvedAtPurging)
{
    create("app.log.0", now);
    // The working directory belongs to the whole process and has to be restored for later tests.
    std::string previous = Path::current();
    ASSERT_EQ(0, ::chdir(dir.path().c_str()));
    PurgeByAgeStrategy(Timespan(0)).purge("app.log");
    ASSERT_EQ(0, ::chdir(previous.c_str()));
    EXPECT_TRUE(remaining().empty());
}
