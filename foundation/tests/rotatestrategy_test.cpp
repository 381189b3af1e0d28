/*
 * Checks when a log file is due for rotation: by its size, at a set time of day or week, or after
 * an interval. The strategies get their time from a hand-moved clock, so a test builds a strategy
 * at one moment, moves the clock and asks mustRotate again. That call is more than a query: a time
 * rule moves its threshold on when it answers true, and an interval rule writes a tag line into a
 * new file. The order of the calls and clock changes in a test is therefore part of what is
 * tested.
 */
#include "kivo/datetimeformat.h"
#include "kivo/datetimeformatter.h"
#include "kivo/exception.h"
#include "kivo/file.h"
#include "kivo/rotatestrategy.h"
#include "kivo/testsupport/temporarydirectory.h"
#include "kivo/testsupport/zonescope.h"

#include "logtesttools.h"

#include <gtest/gtest.h>

using namespace Kivo;
using Kivo::Test::ManualClock;
using Kivo::Test::utc;

// The limit is inclusive: 1023 bytes stay below a limit of 1024, while a file of exactly 1024
// bytes is due. A limit of zero is refused by the constructor.
TEST(RotateBySizeStrategy, RotatesAtTheSize)
{
    Kivo::Test::TemporaryDirectory dir;
    RotateBySizeStrategy strategy(1024);
    LogFile below(dir.writeFile("below.log", std::string(1023, 'x')));
    LogFile at(dir.writeFile("at.log", std::string(1024, 'x')));
    EXPECT_FALSE(strategy.mustRotate(&below));
    EXPECT_TRUE(strategy.mustRotate(&at));
    EXPECT_THROW(RotateBySizeStrategy(0), InvalidArgumentException);
}

// The first threshold is the next matching minute after the minute of creation. Created anywhere
// within 12:00, even at 12:00:59.999, the rule "12:00" waits for the next day, so a file just
// started is not rotated at once.
TEST(RotateAtTimeStrategy, FirstThreshold)
{
    // 2024-01-01 is a Monday.
    struct Case
    {
        // The rule is an optional day name, then hour and minute. An hour left out or given as -1
        // matches every hour: ":30" at 10:45 gives 11:30, and "-1:15" at 10:20 gives 11:15. Day
        // names work in full or as three letters, in either case.
        const char* rule;
        Timestamp created;
        Timestamp threshold;
    } cases[] = {
        {"12:00", utc(2024, 1, 1, 11, 59, 30), utc(2024, 1, 1, 12, 0)},
        {"12:00", utc(2024, 1, 1, 12, 0), utc(2024, 1, 2, 12, 0)},
        {"12:00", utc(2024, 1, 1, 12, 0, 59, 999), utc(2024, 1, 2, 12, 0)},
        // A start just before a minute boundary must not step over it.
        {"12:00", utc(2024, 1, 1, 11, 59, 59, 999), utc(2024, 1, 1, 12, 0)},
        {":30", utc(2024, 1, 1, 10, 45), utc(2024, 1, 1, 11, 30)},
        {"monday, 23:59", utc(2024, 1, 2, 0, 0), utc(2024, 1, 8, 23, 59)},
        {"MON,0:0", utc(2024, 1, 1, 0, 0), utc(2024, 1, 8, 0, 0)},
        {"-1:15", utc(2024, 1, 1, 10, 20), utc(2024, 1, 1, 11, 15)},
    };
    for (const Case& c : cases)
    {
        ManualClock clock(c.created);
        // The strategy takes the creation time from the clock it is given, so the clock must be
        // set before this line.
        RotateAtTimeStrategy<DateTime> strategy(c.rule, clock.clock());
        EXPECT_EQ(c.threshold, strategy.threshold().timestamp()) << c.rule;
    }
}

// A true answer moves the threshold on by one period counted from the old threshold, not from the
// current time. That keeps rotations on the minute of the rule even when messages come late.
TEST(RotateAtTimeStrategy, RotatesOncePerPeriodFromTheOldThreshold)
{
    ManualClock clock(utc(2024, 1, 1, 11, 59, 30));
    RotateAtTimeStrategy<DateTime> strategy("12:00", clock.clock());
    // These calls pass no file, since for this strategy the answer rests on the clock and the
    // threshold.
    EXPECT_FALSE(strategy.mustRotate(nullptr));
    clock.set(utc(2024, 1, 1, 12, 0));
    EXPECT_TRUE(strategy.mustRotate(nullptr));
    // The call before moved the threshold to 12:00 on 2 January, so the same moment no longer
    // counts as due.
    EXPECT_FALSE(strategy.mustRotate(nullptr));
    // After a pause of three days each message rotates until it catches up.
    clock.set(utc(2024, 1, 4, 13, 0));
    int rotations = 0;
    // The thresholds at noon on 2, 3 and 4 January have passed by 13:00 on the 4th, which makes
    // three rotations. The bound of ten ends the loop should the threshold ever stop moving.
    while (strategy.mustRotate(nullptr) && rotations < 10)
        ++rotations;
    EXPECT_EQ(3, rotations);
    EXPECT_EQ(utc(2024, 1, 5, 12, 0), strategy.threshold().timestamp());

    // A weekday rule moves on by exactly one week.
    clock.set(utc(2024, 1, 1, 0, 0));
    RotateAtTimeStrategy<DateTime> weekly("mon,23:59", clock.clock());
    // The clock stands slightly past 23:59, yet the next threshold below is 23:59 sharp: the delay
    // is not carried over.
    clock.set(utc(2024, 1, 1, 23, 59, 0, 1));
    EXPECT_TRUE(weekly.mustRotate(nullptr));
    EXPECT_EQ(utc(2024, 1, 8, 23, 59), weekly.threshold().timestamp());
}

TEST(RotateAtTimeStrategy, LocalClockRotatesAtTheWallClockMinute)
{
    // The zone must be in place before the strategies are built, as they work out local time. This
    // rule puts local time one hour ahead of UTC in winter and two in summer.
    Kivo::Test::ZoneScope zone("CET-1CEST,M3.5.0,M10.5.0/3");
    // 11:30 UTC is 12:30 local time in winter and 13:30 in summer.
    ManualClock clock(utc(2024, 1, 10, 11, 30));
    RotateAtTimeStrategy<LocalDateTime> winter("12:00", clock.clock());
    // Noon on 10 January has already passed at 12:30 local time, so the next one is on the 11th,
    // at 11:00 UTC. Matching the rule against UTC would have given noon on the 10th.
    EXPECT_EQ(utc(2024, 1, 11, 11, 0), winter.threshold().utc().timestamp());
    clock.set(utc(2024, 7, 10, 11, 30));
    RotateAtTimeStrategy<LocalDateTime> summer("12:00", clock.clock());
    EXPECT_EQ(utc(2024, 7, 11, 10, 0), summer.threshold().utc().timestamp());
}

// Missing, incomplete or out-of-range times raise InvalidArgumentException with a fixed text,
// while unknown day names and hours that are not numbers raise SyntaxException. As an hour -1 is a
// wildcard, but -2 is refused, and so is -1 as a minute.
TEST(RotateAtTimeStrategy, RejectedTimes)
{
    struct Case
    {
        const char* rule;
        const char* message;
    } invalid[] = {
        {"", "Invalid argument: Rotation time must be specified."},
        {"monday,10", "Invalid argument: Invalid rotation time specified."},
        {"1:2:3:4", "Invalid argument: Invalid rotation time specified."},
        {"24:00", "Invalid argument: Invalid rotation time specified."},
        {"12:60", "Invalid argument: Invalid rotation time specified."},
        {"-2:00", "Invalid argument: Invalid rotation time specified."},
        {"12:-1", "Invalid argument: Invalid rotation time specified."},
    };
    for (const Case& c : invalid)
    {
        try
        {
            RotateAtTimeStrategy<DateTime> strategy(c.rule);
            ADD_FAILURE() << c.rule << " was accepted";
        }
        catch (const InvalidArgumentException& exc)
        {
            // The whole display text is compared, including the prefix that the exception class
            // puts before the message.
            EXPECT_EQ(c.message, exc.displayText()) << c.rule;
        }
    }
    EXPECT_THROW(RotateAtTimeStrategy<DateTime>("mo,12:00"), SyntaxException);
    EXPECT_THROW(RotateAtTimeStrategy<DateTime>("someday,12:00"), SyntaxException);
    EXPECT_THROW(RotateAtTimeStrategy<DateTime>("noon:00"), SyntaxException);
}

class RotateByIntervalStrategyTest : public testing::Test
{
protected:
    // Builds the first line an interval strategy writes, so that a test can plant a tag with a
    // date of its choice.
    std::string tagLine(const Timestamp& ts)
    {
        return RotateByIntervalStrategy::ROTATE_TAG +
               DateTimeFormatter::format(ts, DateTimeFormat::RFC1036_FORMAT) + "\r\n";
    }

    Kivo::Test::TemporaryDirectory dir;
    ManualClock clock{utc(2024, 3, 1, 12, 0)};
};

// Asking about an empty file writes the tag as a side effect and starts the interval at the
// current clock time.
TEST_F(RotateByIntervalStrategyTest, NewFileGetsTheTagAndIsNotRotated)
{
    RotateByIntervalStrategy strategy(Timespan(Timespan::HOURS), clock.clock());
    LogFile file(dir.file("app.log"));
    EXPECT_FALSE(strategy.mustRotate(&file));
    EXPECT_EQ(tagLine(clock.clock()()), dir.readFile("app.log"));
    // The literal pins the tag's exact form, which tagLine alone could not do because it uses the
    // same constants as the strategy.
    EXPECT_EQ("# Log file created/rotated Friday, 1 Mar 24 12:00:00 GMT\r\n", dir.readFile("app.log"));
    clock.advance(Timespan::HOURS - 1);
    EXPECT_FALSE(strategy.mustRotate(&file));
    // One step short of the hour is not yet due; the full hour is, so the interval is inclusive.
    clock.advance(1);
    EXPECT_TRUE(strategy.mustRotate(&file));
}

TEST_F(RotateByIntervalStrategyTest, MeasuresFromTheTagOrTheCreationDate)
{
    // The tag says two hours ago: the first message rotates.
    LogFile tagged(dir.writeFile("tagged.log", tagLine(utc(2024, 3, 1, 10, 0)) + "old\r\n"));
    EXPECT_TRUE(RotateByIntervalStrategy(Timespan(Timespan::HOURS), clock.clock()).mustRotate(&tagged));

    // Without a tag, or with a damaged date, the creation date counts.
    for (const char* firstLine : {"no tag\r\n", "# Log file created/rotated yesterday\r\n",
                                  "# Log file created/rotated Friday, 31 Feb 24 10:00:00 GMT\r\n"})
    {
        LogFile file(dir.writeFile("plain.log", firstLine));
        // The creation date comes from the real file and not from the manual clock, so the clock
        // is set relative to it.
        Timestamp created = file.creationDate();
        clock.set(created + Timespan::HOURS - 1);
        RotateByIntervalStrategy strategy(Timespan(Timespan::HOURS), clock.clock());
        EXPECT_FALSE(strategy.mustRotate(&file)) << firstLine;
        clock.set(created + Timespan::HOURS);
        EXPECT_TRUE(strategy.mustRotate(&file)) << firstLine;
    }
    EXPECT_THROW(RotateByIntervalStrategy(Timespan(0)), InvalidArgumentException);
}
