/*
 * Pins down the arithmetic of time spans and time points, both counted in microseconds. Spans are
 * built from several constructor forms and read back as components and totals; time points are
 * converted to other time bases and back, then compared with the system clock. Rounding matters in
 * these checks: partial units are cut toward zero, for negative values as well.
 */
#include "kivo/timespan.h"
#include "kivo/timestamp.h"

#include <gtest/gtest.h>

#include <chrono>

using namespace Kivo;

TEST(Timespan, ComponentsAndTotalsTruncateTowardZero)
{
    struct Case
    {
        Timespan span;
        int days, hours, minutes, seconds, milliseconds, microseconds;
        int totalHours, totalMinutes, totalSeconds;
        Int64 totalMilliseconds;
    };
    // Components and totals carry the sign: -90 seconds gives -1 minute and -30 seconds, with
    // totalMinutes -1 where flooring would give -2. In the first row 1 day and 2 hours make 26
    // hours, then 26 * 60 + 3 = 1563 minutes.
    const Case cases[] = {
        {Timespan(1, 2, 3, 4, 5), 1, 2, 3, 4, 0, 5, 26, 1563, 93784, 93784000},
        {Timespan(0, 0, 0, 0, 1500), 0, 0, 0, 0, 1, 500, 0, 0, 0, 1},
        {Timespan(-90L, 0L), 0, 0, -1, -30, 0, 0, 0, -1, -90, -90000},
        {Timespan(0, 25, 0, 0, 0), 1, 1, 0, 0, 0, 0, 25, 1500, 90000, 90000000},
        {Timespan(0, 0, -3, 0, 0), 0, 0, -3, 0, 0, 0, 0, -3, -180, -180000},
        {Timespan(Int64(-1500)), 0, 0, 0, 0, -1, -500, 0, 0, 0, -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.span.totalMicroseconds());
        EXPECT_EQ(c.span.days(), c.days);
        EXPECT_EQ(c.span.hours(), c.hours);
        EXPECT_EQ(c.span.minutes(), c.minutes);
        EXPECT_EQ(c.span.seconds(), c.seconds);
        EXPECT_EQ(c.span.milliseconds(), c.milliseconds);
        EXPECT_EQ(c.span.microseconds(), c.microseconds);
        EXPECT_EQ(c.span.totalHours(), c.totalHours);
        EXPECT_EQ(c.span.totalMinutes(), c.totalMinutes);
        EXPECT_EQ(c.span.totalSeconds(), c.totalSeconds);
        EXPECT_EQ(c.span.totalMilliseconds(), c.totalMilliseconds);
    }
}

TEST(Timespan, LargeSpansArithmeticAndComparison)
{
    Timespan big(100000, 0, 0, 0, 0);
    EXPECT_EQ(big.totalMicroseconds(), 100000LL * Timespan::DAYS);
    EXPECT_EQ(big.days(), 100000);

    EXPECT_TRUE(Timespan(10L, 0L) < Timespan(10L, 1L));
    EXPECT_TRUE(Timespan(Int64(5000000)) <= Int64(5000000));
    Timespan t(Int64(1000));
    t += Timespan(Int64(500));
    t -= Int64(200);
    EXPECT_EQ(t.totalMicroseconds(), 1300);
    EXPECT_EQ((t + Int64(700)).totalMicroseconds(), 2000);
    EXPECT_EQ(t.assign(1L, 5L).totalMicroseconds(), 1000005);
}

TEST(Timestamp, ConversionsBetweenTimeBases)
{
    EXPECT_EQ(Timestamp(0).utcTime(), 122192928000000000LL);
    EXPECT_EQ(Timestamp::fromUtcTime(122192928000000000LL), Timestamp(0));
    // Five units to either side of the offset still give 0, so the remainder is cut toward zero;
    // flooring would turn the -5 case into -1.
    EXPECT_EQ(Timestamp::fromUtcTime(122192928000000000LL + 5), Timestamp(0));
    EXPECT_EQ(Timestamp::fromUtcTime(122192928000000000LL - 5), Timestamp(0));

    UInt32 low = 0, high = 0;
    Timestamp(0).toFileTime(low, high);
    EXPECT_EQ(high, 0x019DB1DEu);
    EXPECT_EQ(low, 0xD53E8000u);

    EXPECT_EQ(Timestamp::fromEpochTime(1).epochMicroseconds(), 1000000);
    EXPECT_EQ(Timestamp(1999999).epochTime(), 1);
    EXPECT_EQ(Timestamp(-1).epochTime(), 0);

    Timestamp t(1234567890123456LL);
    EXPECT_EQ(Timestamp::fromUtcTime(t.utcTime()), t);
    t.toFileTime(low, high);
    EXPECT_EQ(Timestamp::fromFileTime(low, high), t);
}

TEST(Timestamp, AgreesWithTheSystemClockAndMeasuresElapsedTime)
{
    auto system = std::chrono::duration_cast<std::chrono::microseconds>(
                      std::chrono::system_clock::now().time_since_epoch())
                      .count();
    Timestamp now;
    EXPECT_LT(std::llabs(now.epochMicroseconds() - system), 50000);

    EXPECT_FALSE(now.isElapsed(3600LL * Timestamp::resolution()));
    // Moving the start back an hour tests the elapsed case without sleeping; elapsed() may exceed
    // the hour by the time already spent, hence GE.
    Timestamp hourAgo = now - 3600LL * Timestamp::resolution();
    EXPECT_TRUE(hourAgo.isElapsed(3600LL * Timestamp::resolution()));
    EXPECT_GE(hourAgo.elapsed(), 3600LL * Timestamp::resolution());
}
