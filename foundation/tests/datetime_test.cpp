/*
 * Checks DateTime against fixed values: its conversions between calendar fields, 100-nanosecond
 * UTC time, microsecond timestamps and Julian days, then calendar queries, arithmetic and the
 * rejection of bad fields. The tests share no state, and expectFields compares a whole value field
 * by field, so a shift that carries into a larger unit shows up in each field it touched. Rejected
 * input is expected to raise AssertionViolationException from both the constructor and assign.
 */
#include "kivo/datetime.h"
#include "kivo/exception.h"

#include <gtest/gtest.h>

using namespace Kivo;

namespace
{

// Uses EXPECT rather than ASSERT, so one run reports every field that differs. Callers looping
// over many values set a SCOPED_TRACE, as these failures name only the lines in here.
void expectFields(const DateTime& dt, int year, int month, int day, int hour, int minute, int second,
                  int millisecond, int microsecond)
{
    EXPECT_EQ(dt.year(), year);
    EXPECT_EQ(dt.month(), month);
    EXPECT_EQ(dt.day(), day);
    EXPECT_EQ(dt.hour(), hour);
    EXPECT_EQ(dt.minute(), minute);
    EXPECT_EQ(dt.second(), second);
    EXPECT_EQ(dt.millisecond(), millisecond);
    EXPECT_EQ(dt.microsecond(), microsecond);
}

} // namespace

TEST(DateTime, EpochsOfTheTimeBases)
{
    DateTime unixEpoch(1970, 1, 1);
    // utcTime() counts 100-nanosecond steps from 1582-10-15: 141427 days times 864000000000 steps
    // a day gives 122192928000000000. The same instant is zero as a timestamp, which counts
    // microseconds from 1970.
    EXPECT_EQ(unixEpoch.utcTime(), 122192928000000000LL);
    EXPECT_EQ(unixEpoch.timestamp(), Timestamp(0));
    EXPECT_EQ(DateTime(1582, 10, 15).utcTime(), 0);
    EXPECT_EQ(unixEpoch.dayOfWeek(), DateTime::THURSDAY);
    EXPECT_EQ(DateTime(2000, 1, 1).dayOfWeek(), DateTime::SATURDAY);

    // The last six digits are the fraction: 1234567890 seconds give 23:31:30 on 13 February 2009,
    // and 123456 microseconds split into 123 ms and 456 us.
    DateTime fromTimestamp(Timestamp(1234567890123456LL));
    expectFields(fromTimestamp, 2009, 2, 13, 23, 31, 30, 123, 456);
    EXPECT_EQ(fromTimestamp.timestamp(), Timestamp(1234567890123456LL));
}

// The date of an instant comes from its exact value: the last microsecond
// of a day never rolls over into the next one, neither its date nor its weekday.
TEST(DateTime, LastMicrosecondOfADayKeepsItsDate)
{
    // year, month, day, weekday
    const int days[][4] = {{2004, 2, 29, 0},  {2004, 12, 31, 5}, {2005, 12, 31, 6}, {2000, 2, 29, 2},
                           {9999, 12, 31, 5}, {1969, 12, 31, 3}, {1600, 2, 29, 2}};
    // The dates are ends of leap and common years, leap days, the last supported year and a date
    // before 1970, where the timestamp is negative.
    for (const auto& d : days)
    {
        SCOPED_TRACE(testing::Message() << d[0] << "-" << d[1] << "-" << d[2]);
        DateTime dt(d[0], d[1], d[2], 23, 59, 59, 999, 999);
        expectFields(dt, d[0], d[1], d[2], 23, 59, 59, 999, 999);
        EXPECT_EQ(dt.dayOfWeek(), d[3]);
        // The weekday has to agree however the value was made: from fields, through a timestamp,
        // or at midnight of the same day.
        EXPECT_EQ(DateTime(dt.timestamp()).dayOfWeek(), d[3]);
        EXPECT_EQ(DateTime(d[0], d[1], d[2]).dayOfWeek(), d[3]);
        expectFields(DateTime(dt.timestamp()), d[0], d[1], d[2], 23, 59, 59, 999, 999);
        expectFields(DateTime(dt.utcTime(), 0), d[0], d[1], d[2], 23, 59, 59, 999, 999);
        // Stepping back one microsecond and forward again must land on the same fields, which
        // covers both operator- and operator+=.
        DateTime moved = dt - Timespan(Int64(1));
        moved += Timespan(Int64(1));
        expectFields(moved, d[0], d[1], d[2], 23, 59, 59, 999, 999);
    }
    // One more microsecond carries through every field: 29 February 2004 becomes 1 March, and
    // below 31 December 2004 becomes 1 January 2005.
    DateTime next = DateTime(2004, 2, 29, 23, 59, 59, 999, 999) + Timespan(0, 0, 0, 0, 1);
    expectFields(next, 2004, 3, 1, 0, 0, 0, 0, 0);
    next = DateTime(2004, 12, 31, 23, 59, 59, 999, 999) + Timespan(0, 0, 0, 0, 1);
    expectFields(next, 2005, 1, 1, 0, 0, 0, 0, 0);
}

TEST(DateTime, CalendarQueries)
{
    EXPECT_TRUE(DateTime::isLeapYear(2000));
    EXPECT_TRUE(DateTime::isLeapYear(2004));
    EXPECT_FALSE(DateTime::isLeapYear(1900));
    EXPECT_FALSE(DateTime::isLeapYear(2005));
    EXPECT_EQ(DateTime::daysOfMonth(2004, 2), 29);
    EXPECT_EQ(DateTime::daysOfMonth(1900, 2), 28);
    EXPECT_EQ(DateTime(2004, 12, 31).dayOfYear(), 366);
    // In a common year this is 31 + 28 + 1 = 60.
    EXPECT_EQ(DateTime(2005, 3, 1).dayOfYear(), 60);
    EXPECT_EQ(DateTime(2005, 1, 1).dayOfYear(), 1);

    struct WeekCase
    {
        int year, month, day, week;
    };
    // Weeks start on Monday here, and week 1 is the first with at least four days in the year. 1
    // January 2005 is a Saturday, so it falls in week 0 and Monday the 3rd opens week 1; 1 January
    // 2004 is a Thursday, so it is already in week 1.
    const WeekCase weeks[] = {{2005, 1, 1, 0}, {2005, 1, 2, 0}, {2005, 1, 3, 1},   {2004, 1, 1, 1},
                              {2004, 1, 5, 2}, {2007, 1, 1, 1}, {2004, 12, 31, 53}};
    for (const WeekCase& w : weeks)
        EXPECT_EQ(DateTime(w.year, w.month, w.day).week(DateTime::MONDAY), w.week)
            << w.year << "-" << w.month << "-" << w.day;

    // Pairs of 24-hour and 12-hour values; both midnight and noon read as 12, so only isAM() tells
    // them apart.
    const int hours[][2] = {{0, 12}, {1, 1}, {11, 11}, {12, 12}, {13, 1}, {23, 11}};
    for (const auto& h : hours)
        EXPECT_EQ(DateTime(2005, 1, 1, h[0]).hourAMPM(), h[1]) << h[0];
    EXPECT_TRUE(DateTime(2005, 1, 1, 11, 59).isAM());
    EXPECT_FALSE(DateTime(2005, 1, 1, 12).isAM());

    EXPECT_FALSE(DateTime::isValid(2005, 2, 29));
    // Year 0 is the lowest valid year, tested here with every time field at its maximum.
    EXPECT_TRUE(DateTime::isValid(0, 1, 1, 23, 59, 59, 999, 999));
    EXPECT_FALSE(DateTime::isValid(10000, 1, 1));
    EXPECT_FALSE(DateTime::isValid(2005, 13, 1));
    // Second 60 is refused, so a leap second cannot be represented.
    EXPECT_FALSE(DateTime::isValid(2005, 1, 1, 0, 0, 60));
}

TEST(DateTime, ArithmeticAndZoneShifts)
{
    DateTime noon(2005, 1, 1, 12);
    DateTime midnight(2005, 1, 1);
    // A difference is signed, so swapping the operands gives -12 instead of 12.
    EXPECT_EQ((noon - midnight).totalHours(), 12);
    EXPECT_EQ((midnight - noon).totalHours(), -12);
    EXPECT_TRUE(midnight <= noon);
    EXPECT_TRUE(midnight < noon && noon > midnight && noon != midnight);

    // makeUTC subtracts the offset in seconds and makeLocal adds it. An hour off 00:30 on 1
    // January crosses into the previous year, and adding it back restores the start value.
    DateTime dt(2005, 1, 1, 0, 30);
    dt.makeUTC(3600);
    expectFields(dt, 2004, 12, 31, 23, 30, 0, 0, 0);
    dt.makeLocal(3600);
    expectFields(dt, 2005, 1, 1, 0, 30, 0, 0, 0);

    // 365 of the 400 days reach 1 January 2006 and the other 35 reach 5 February; the last
    // argument is microseconds, hence 0 ms and 4 us.
    DateTime later = noon + Timespan(400, 1, 2, 3, 4);
    expectFields(later, 2006, 2, 5, 13, 2, 3, 0, 4);
    EXPECT_EQ(later - Timespan(400, 1, 2, 3, 4), noon);

    DateTime a(2005, 1, 1), b(2006, 6, 6, 6, 6, 6, 6, 6);
    a.swap(b);
    expectFields(a, 2006, 6, 6, 6, 6, 6, 6, 6);
    expectFields(b, 2005, 1, 1, 0, 0, 0, 0, 0);
}

TEST(DateTime, JulianDays)
{
    EXPECT_DOUBLE_EQ(DateTime(1970, 1, 1).julianDay(), 2440587.5);
    EXPECT_DOUBLE_EQ(DateTime::toJulianDay(2000, 1, 1, 12), 2451545.0);
    // Julian days begin at noon, so the quarter day adds six hours to 12:00 and gives 18:00.
    DateTime fromJulian(2451545.25);
    expectFields(fromJulian, 2000, 1, 1, 18, 0, 0, 0, 0);
    // This is midnight of 1582-10-15, the zero point of utcTime().
    EXPECT_EQ(DateTime::toUtcTime(2299160.5), 0);
}

TEST(DateTime, OutOfRangeFieldsFailTheirAssertion)
{
    // Each row breaks exactly one field, so the exception can only come from the condition named
    // beside it. Those texts must match the asserted expressions character for character;
    // rewording an assertion in the class means changing them here.
    struct Case
    {
        int fields[8];
        const char* condition;
    };
    const Case cases[] = {
        {{10000, 1, 1, 0, 0, 0, 0, 0}, "year >= 0 && year <= 9999"},
        {{2005, 0, 1, 0, 0, 0, 0, 0}, "month >= 1 && month <= 12"},
        {{2005, 2, 29, 0, 0, 0, 0, 0}, "day >= 1 && day <= daysOfMonth(year, month)"},
        {{2005, 1, 1, 24, 0, 0, 0, 0}, "hour >= 0 && hour <= 23"},
        {{2005, 1, 1, 0, 60, 0, 0, 0}, "minute >= 0 && minute <= 59"},
        {{2005, 1, 1, 0, 0, -1, 0, 0}, "second >= 0 && second <= 59"},
        {{2005, 1, 1, 0, 0, 0, 1000, 0}, "millisecond >= 0 && millisecond <= 999"},
        {{2005, 1, 1, 0, 0, 0, 0, 1000}, "microsecond >= 0 && microsecond <= 999"},
    };
    for (const Case& c : cases)
    {
        const int* f = c.fields;
        try
        {
            DateTime dt(f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7]);
            // Reached only when the constructor accepted the bad fields.
            ADD_FAILURE() << c.condition;
        }
        catch (const AssertionViolationException& exc)
        {
            EXPECT_NE(exc.message().find(c.condition), std::string::npos) << exc.message();
        }
        // A failed assign must leave the object as it was, so the fields have to be checked before
        // any of them is stored.
        DateTime kept(2001, 2, 3);
        EXPECT_THROW(kept.assign(f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7]),
                     AssertionViolationException);
        EXPECT_EQ(kept, DateTime(2001, 2, 3));
    }
    // Weekdays run from 0 to 6, so 7 is the first value out of range.
    EXPECT_THROW(DateTime(2005, 1, 1).week(7), AssertionViolationException);
    EXPECT_THROW(DateTime::daysOfMonth(2005, 13), AssertionViolationException);
}
