/*
 * Pins the process to a named time zone and checks local times, their offsets from UTC in seconds
 * and the zone queries against known values. A shared fixture saves TZ before a test and puts it
 * back afterwards, while each test picks its zone before it builds the values that depend on it.
 * The tests convert from UTC to local fields, from local fields to UTC, and across a daylight
 * saving change by arithmetic.
 */
#include "kivo/localdatetime.h"
#include "kivo/timezone.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <time.h>

using namespace Kivo;

namespace
{

// Sets TZ for the test and restores the previous setting afterwards.
class ZoneFixture : public testing::Test
{
protected:
    void SetUp() override
    {
        const char* previous = std::getenv("TZ");
        // An unset TZ is remembered apart from an empty one, since restoring it takes unsetenv()
        // rather than setenv().
        _hadZone = previous != nullptr;
        if (_hadZone)
            _previousZone = previous;
    }

    void TearDown() override
    {
        if (_hadZone)
            setenv("TZ", _previousZone.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

    static void useZone(const char* zone)
    {
        setenv("TZ", zone, 1);
        // The C library takes up the changed variable here, before any conversion relies on it.
        tzset();
    }

private:
    bool _hadZone = false;
    std::string _previousZone;
};

using LocalDateTimeTest = ZoneFixture;
using TimezoneTest = ZoneFixture;

void expectFields(const LocalDateTime& ldt, int year, int month, int day, int hour, int minute, int second)
{
    EXPECT_EQ(ldt.year(), year);
    EXPECT_EQ(ldt.month(), month);
    EXPECT_EQ(ldt.day(), day);
    EXPECT_EQ(ldt.hour(), hour);
    EXPECT_EQ(ldt.minute(), minute);
    EXPECT_EQ(ldt.second(), second);
}

} // namespace

// Expected offsets and local times from the zone database as Python's
// zoneinfo reads it, one second before and at each daylight saving change.
TEST_F(LocalDateTimeTest, OffsetsAcrossDaylightSavingChanges)
{
    struct Case
    {
        const char* zone;
        int utc[6];
        int local[6];
        int tzd;
    };
    // In autumn a local hour runs twice: in Berlin 00:59:59 UTC is 02:59:59 at 7200, and one
    // second later it is 02:00:00 at 3600, so the fields alone cannot tell the two passes apart.
    const Case cases[] = {
        {"Europe/Berlin", {2024, 3, 31, 0, 59, 59}, {2024, 3, 31, 1, 59, 59}, 3600},
        {"Europe/Berlin", {2024, 3, 31, 1, 0, 0}, {2024, 3, 31, 3, 0, 0}, 7200},
        {"Europe/Berlin", {2024, 10, 27, 0, 59, 59}, {2024, 10, 27, 2, 59, 59}, 7200},
        {"Europe/Berlin", {2024, 10, 27, 1, 0, 0}, {2024, 10, 27, 2, 0, 0}, 3600},
        {"America/New_York", {2024, 3, 10, 6, 59, 59}, {2024, 3, 10, 1, 59, 59}, -18000},
        {"America/New_York", {2024, 3, 10, 7, 0, 0}, {2024, 3, 10, 3, 0, 0}, -14400},
        {"America/New_York", {2024, 11, 3, 5, 59, 59}, {2024, 11, 3, 1, 59, 59}, -14400},
        {"America/New_York", {2024, 11, 3, 6, 0, 0}, {2024, 11, 3, 1, 0, 0}, -18000},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.zone << " " << c.utc[1] << "-" << c.utc[2] << " " << c.utc[3]
                                        << ":" << c.utc[4] << ":" << c.utc[5]);
        useZone(c.zone);
        DateTime utc(c.utc[0], c.utc[1], c.utc[2], c.utc[3], c.utc[4], c.utc[5]);
        LocalDateTime local(utc);
        expectFields(local, c.local[0], c.local[1], c.local[2], c.local[3], c.local[4], c.local[5]);
        EXPECT_EQ(local.tzd(), c.tzd);
        EXPECT_EQ(local.utc(), utc);
        EXPECT_EQ(Timezone::tzdAt(utc.timestamp()), c.tzd);
        // 7200 and -14400 are the table's summer offsets; 3600 and -18000 are the standard ones.
        EXPECT_EQ(Timezone::isDst(utc.timestamp()), c.tzd == 7200 || c.tzd == -14400);
    }
}

TEST_F(LocalDateTimeTest, LocalFieldsGetTheZonesDifferential)
{
    struct Case
    {
        const char* zone;
        int month;
        int tzd;
        int utcHour;
    };
    const Case cases[] = {
        {"Europe/Berlin", 7, 7200, 10},
        {"Europe/Berlin", 1, 3600, 11},
        {"America/New_York", 7, -14400, 16},
        {"America/New_York", 1, -18000, 17},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.zone << " month " << c.month);
        useZone(c.zone);
        LocalDateTime local(2024, c.month, c.month == 7 ? 1 : 15, 12, 0);
        EXPECT_EQ(local.tzd(), c.tzd);
        EXPECT_EQ(local.hour(), 12);
        // Noon minus the differential gives the UTC hour: 12 - 2 = 10 for Berlin in July, 12 + 5 =
        // 17 for New York in January.
        EXPECT_EQ(local.utc().hour(), c.utcHour);
        // timestamp() reads the local fields as UTC.
        EXPECT_EQ(DateTime(local.timestamp()).hour(), 12);

        LocalDateTime assigned(2000, 1, 1);
        assigned.assign(2024, c.month, c.month == 7 ? 1 : 15, 12);
        EXPECT_EQ(assigned.tzd(), c.tzd);
        EXPECT_EQ(assigned, local);
    }
}

TEST_F(LocalDateTimeTest, ArithmeticTakesTheDifferentialOfTheNewInstant)
{
    useZone("Europe/Berlin");
    // 01:30 at 3600 is 00:30 UTC; an hour later it is 01:30 UTC, past the change at 01:00, so the
    // fields jump to 03:30 although only one hour went by.
    LocalDateTime before(3600, 2024, 3, 31, 1, 30, 0, 0, 0);
    LocalDateTime after = before + Timespan(0, 1, 0, 0, 0);
    expectFields(after, 2024, 3, 31, 3, 30, 0);
    EXPECT_EQ(after.tzd(), 7200);
    EXPECT_EQ((after - before).totalHours(), 1);
    after -= Timespan(0, 1, 0, 0, 0);
    EXPECT_EQ(after.tzd(), 3600);
    expectFields(after, 2024, 3, 31, 1, 30, 0);

    // Equal instants compare equal whatever their fields.
    EXPECT_EQ(LocalDateTime(7200, 2024, 7, 1, 12, 0, 0, 0, 0),
              LocalDateTime(3600, 2024, 7, 1, 11, 0, 0, 0, 0));
    EXPECT_LT(LocalDateTime(7200, 2024, 7, 1, 12, 0, 0, 0, 0), LocalDateTime(0, 2024, 7, 1, 10, 0, 0, 0, 1));

    // The DateTime is taken as UTC: 10:00 minus five and a half hours is 04:30.
    LocalDateTime given(-19800, DateTime(2024, 7, 1, 10, 0));
    expectFields(given, 2024, 7, 1, 4, 30, 0);
    // With false the fields are kept as local ones, so the UTC time is 10:00 plus 5:30, or 15:30.
    LocalDateTime asIs(-19800, DateTime(2024, 7, 1, 10, 0), false);
    expectFields(asIs, 2024, 7, 1, 10, 0, 0);
    EXPECT_EQ(asIs.utc(), DateTime(2024, 7, 1, 15, 30));

    // The Julian day stands for midnight UTC, which an offset of 3600 shows as 01:00.
    LocalDateTime fromJulian(3600, DateTime(2024, 1, 1).julianDay());
    expectFields(fromJulian, 2024, 1, 1, 1, 0, 0);

    LocalDateTime assigned(2000, 1, 1);
    // Assigning a timestamp looks the differential up anew: the object held a winter date and ends
    // at 7200.
    assigned = DateTime(2024, 7, 1, 10, 0).timestamp();
    expectFields(assigned, 2024, 7, 1, 12, 0, 0);
    EXPECT_EQ(assigned.tzd(), 7200);
}

TEST_F(TimezoneTest, OffsetsAndNamesOfTheZone)
{
    useZone("Europe/Berlin");
    EXPECT_EQ(Timezone::utcOffset(), 3600);
    // tzd() and dst() depend on the day the test runs, so they are compared with each other and
    // not with fixed numbers.
    EXPECT_EQ(Timezone::tzd(), Timezone::utcOffset() + Timezone::dst());
    EXPECT_EQ(Timezone::standardName(), "CET");
    EXPECT_EQ(Timezone::dstName(), "CEST");
    EXPECT_EQ(Timezone::name(), Timezone::dst() ? "CEST" : "CET");

    useZone("America/New_York");
    EXPECT_EQ(Timezone::utcOffset(), -18000);
    EXPECT_TRUE(Timezone::dst() == 0 || Timezone::dst() == 3600);
    EXPECT_EQ(Timezone::standardName(), "EST");
    EXPECT_EQ(Timezone::dstName(), "EDT");

    // A zone whose daylight saving shift is half an hour.
    useZone("Australia/Lord_Howe");
    // January is summer there: 39600 is eleven hours, against 37800, ten and a half, in July.
    EXPECT_EQ(Timezone::tzdAt(DateTime(2024, 1, 15).timestamp()), 39600);
    EXPECT_EQ(Timezone::tzdAt(DateTime(2024, 7, 15).timestamp()), 37800);

    useZone("UTC");
    EXPECT_EQ(Timezone::tzd(), 0);
    EXPECT_EQ(LocalDateTime(DateTime(2024, 7, 1, 10, 0)).hour(), 10);
}
