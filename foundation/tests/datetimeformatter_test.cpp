/*
 * Checks the text that DateTimeFormatter produces for dates, timestamps, local times and time
 * spans. Tables pair a value and a pattern with the exact expected string, first for the named
 * formats, then for single specifiers. The zone differential is in seconds and only labels the
 * output: the date and time fields are printed as given, not shifted by it.
 */
#include "kivo/datetimeformat.h"
#include "kivo/datetimeformatter.h"
#include "kivo/localdatetime.h"

#include <gtest/gtest.h>

using namespace Kivo;

namespace
{

// A Sunday with a one-digit day, month and hour, so padding differences between formats are
// visible. Milliseconds and microseconds differ, so mixing them up would show too.
const DateTime SAMPLE(2005, 1, 2, 3, 4, 5, 678, 901);

} // namespace

TEST(DateTimeFormatter, NamedFormats)
{
    struct Case
    {
        const std::string& fmt;
        // The differential in seconds: -19800 is -(5 * 3600 + 30 * 60), printed as -05:30.
        int tzd;
        const char* expected;
    };
    // UTC is a marker distinct from a differential of 0: with RFC1123_FORMAT the marker prints
    // GMT, while 0 prints +0000.
    const int UTC = DateTimeFormatter::UTC;
    const Case cases[] = {
        {DateTimeFormat::ISO8601_FORMAT, UTC, "2005-01-02T03:04:05Z"},
        {DateTimeFormat::ISO8601_FORMAT, -19800, "2005-01-02T03:04:05-05:30"},
        {DateTimeFormat::ISO8601_FRAC_FORMAT, 3600, "2005-01-02T03:04:05.678901+01:00"},
        {DateTimeFormat::RFC822_FORMAT, UTC, "Sun, 2 Jan 05 03:04:05 GMT"},
        {DateTimeFormat::RFC1123_FORMAT, UTC, "Sun, 2 Jan 2005 03:04:05 GMT"},
        {DateTimeFormat::RFC1123_FORMAT, 0, "Sun, 2 Jan 2005 03:04:05 +0000"},
        {DateTimeFormat::HTTP_FORMAT, UTC, "Sun, 02 Jan 2005 03:04:05 GMT"},
        {DateTimeFormat::RFC850_FORMAT, UTC, "Sunday, 2-Jan-05 03:04:05 GMT"},
        {DateTimeFormat::RFC1036_FORMAT, 3600, "Sunday, 2 Jan 05 03:04:05 +0100"},
        {DateTimeFormat::ASCTIME_FORMAT, UTC, "Sun Jan  2 03:04:05 2005"},
        {DateTimeFormat::SORTABLE_FORMAT, UTC, "2005-01-02 03:04:05"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DateTimeFormatter::format(SAMPLE, c.fmt, c.tzd), c.expected) << c.fmt;

    // Without a differential the formatter uses the UTC marker, hence GMT.
    EXPECT_EQ(DateTimeFormatter::format(DateTime(2009, 1, 5, 13, 45, 7), DateTimeFormat::RFC1036_FORMAT),
              "Monday, 5 Jan 09 13:45:07 GMT");
    // The name tables start at index 0, while DateTime months start at 1, so a month needs 1
    // subtracted before the lookup.
    EXPECT_EQ(DateTimeFormat::WEEKDAY_NAMES[0], "Sunday");
    EXPECT_EQ(DateTimeFormat::MONTH_NAMES[0], "January");
    EXPECT_EQ(DateTimeFormat::MONTH_NAMES[11], "December");
}

// Expected texts from Python's email.utils.formatdate(t, usegmt=True). The
// RFC 1123 form differs from it only in not padding the day.
TEST(DateTimeFormatter, HttpDatesAgreeWithPython)
{
    struct Case
    {
        Int64 epochSeconds;
        const char* expected;
    };
    const Case cases[] = {
        {0, "Thu, 01 Jan 1970 00:00:00 GMT"},          {1104635045, "Sun, 02 Jan 2005 03:04:05 GMT"},
        {951782400, "Tue, 29 Feb 2000 00:00:00 GMT"},  {1234567890, "Fri, 13 Feb 2009 23:31:30 GMT"},
        {4102444799, "Thu, 31 Dec 2099 23:59:59 GMT"}, {1709251199, "Thu, 29 Feb 2024 23:59:59 GMT"},
        {1064484000, "Thu, 25 Sep 2003 10:00:00 GMT"},
    };
    for (const Case& c : cases)
    {
        Timestamp ts = Timestamp::fromEpochTime(std::time_t(c.epochSeconds));
        EXPECT_EQ(DateTimeFormatter::format(ts, DateTimeFormat::HTTP_FORMAT), c.expected);
        std::string rfc1123 = c.expected;
        // Index 5 is the tens digit of the day, after "Thu, ". Dropping a zero turns "Thu, 01 Jan"
        // into "Thu, 1 Jan"; "Fri, 13 Feb" stays as it is.
        if (rfc1123[5] == '0')
            rfc1123.erase(5, 1);
        EXPECT_EQ(DateTimeFormatter::format(ts, DateTimeFormat::RFC1123_FORMAT), rfc1123);
        // The last microsecond of the second still names the same day.
        Timestamp late = ts + Timestamp::TimeDiff(999999);
        EXPECT_EQ(DateTimeFormatter::format(late, DateTimeFormat::HTTP_FORMAT), c.expected);
    }
}

TEST(DateTimeFormatter, Specifiers)
{
    struct Case
    {
        DateTime dateTime;
        const char* fmt;
        int tzd;
        const char* expected;
    };
    // Hours 0 and 12 both print as 12 under %h. From the sample's 678 ms and 901 us, %c takes the
    // tenths digit 6, %i all of 678 and %F the six digits 678901. %n and %e print month and day
    // unpadded, %o and %f pad them with a space. An unknown specifier prints its own letter, and a
    // lone percent sign at the end prints nothing.
    const Case cases[] = {
        {DateTime(2005, 1, 2, 0), "%h %a %A", 0, "12 am AM"},
        {DateTime(2005, 1, 2, 12), "%h %a %A", 0, "12 pm PM"},
        {DateTime(2005, 1, 2, 13), "%h %H", 0, "01 13"},
        {SAMPLE, "%c %i %F", 0, "6 678 678901"},
        {SAMPLE, "%B %W %n %o %e %f %d", 0, "January Sunday 1  1 2  2 02"},
        {DateTime(2005, 11, 12), "%m %n %o %f", 0, "11 11 11 12"},
        {DateTime(5, 1, 1), "%Y %y", 0, "0005 05"},
        {SAMPLE, "%z %Z", -19800, "-05:30 -0530"},
        {SAMPLE, "%z %Z", 0, "+00:00 +0000"},
        {SAMPLE, "100%% %Q", 0, "100% Q"},
        {SAMPLE, "%H%", 0, "03"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DateTimeFormatter::format(c.dateTime, c.fmt, c.tzd), c.expected) << c.fmt;

    // append must keep what the string already holds.
    std::string text = "at ";
    DateTimeFormatter::append(text, SAMPLE, "%H:%M");
    EXPECT_EQ(text, "at 03:04");
    EXPECT_EQ(DateTimeFormatter::tzdISO(DateTimeFormatter::UTC), "Z");
    EXPECT_EQ(DateTimeFormatter::tzdRFC(-3600), "-0100");
}

TEST(DateTimeFormatter, LocalDateTimeUsesItsOwnDifferential)
{
    // The first argument is the differential, and the fields are local time already. Formatting
    // without an explicit differential takes the object's own, so 12:00 stays 12:00 and is
    // labelled +02:00.
    LocalDateTime local(7200, 2024, 7, 1, 12, 0, 0, 0, 0);
    EXPECT_EQ(DateTimeFormatter::format(local, DateTimeFormat::ISO8601_FORMAT), "2024-07-01T12:00:00+02:00");
    EXPECT_EQ(DateTimeFormatter::format(local, DateTimeFormat::RFC1123_FORMAT),
              "Mon, 1 Jul 2024 12:00:00 +0200");
}

TEST(DateTimeFormatter, Timespans)
{
    // One day, 2 h, 3 min, 4 s and 5 us. Uppercase %H and %M print the part within the next larger
    // unit, while %h, %m and %s print totals: 24 + 2 = 26 hours, 26 * 60 + 3 = 1563 minutes, 1563
    // * 60 + 4 = 93784 seconds.
    Timespan span(1, 2, 3, 4, 5);
    EXPECT_EQ(DateTimeFormatter::format(span, "%d %H:%M:%S.%F"), "1 02:03:04.000005");
    EXPECT_EQ(DateTimeFormatter::format(span, "%h"), "26");
    EXPECT_EQ(DateTimeFormatter::format(span, "%m %s"), "1563 93784");
    EXPECT_EQ(DateTimeFormatter::format(Timespan(0, 0, 0, 1, 678000), "%i %c %Q"), "678 6 Q");
    // The default span format prints days and milliseconds; 4000 us become .004.
    EXPECT_EQ(DateTimeFormatter::format(Timespan(0, 1, 2, 3, 4000)), "0d 01:02:03.004");
}
