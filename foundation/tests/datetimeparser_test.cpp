/*
 * Checks DateTimeParser in both its ways of working: with an explicit pattern, and by recognising
 * the format from the text alone. Successful parses are compared field by field together with the
 * zone differential, which is returned separately in seconds and not applied to the fields.
 * Failures are checked for their exact message and for leaving the caller's variables untouched.
 * Two tests feed formatter output back into the parser, so they depend on both classes agreeing.
 */
#include "kivo/datetimeformat.h"
#include "kivo/datetimeformatter.h"
#include "kivo/datetimeparser.h"
#include "kivo/exception.h"

#include <gtest/gtest.h>

using namespace Kivo;

namespace
{

// Filled by position from brace lists, so the order of the members matters. The last one is the
// zone differential in seconds.
struct Expected
{
    int year, month, day, hour, minute, second, millisecond, microsecond, tzd;
};

void expectParsed(const DateTime& dt, int tzd, const Expected& e)
{
    EXPECT_EQ(dt.year(), e.year);
    EXPECT_EQ(dt.month(), e.month);
    EXPECT_EQ(dt.day(), e.day);
    EXPECT_EQ(dt.hour(), e.hour);
    EXPECT_EQ(dt.minute(), e.minute);
    EXPECT_EQ(dt.second(), e.second);
    EXPECT_EQ(dt.millisecond(), e.millisecond);
    EXPECT_EQ(dt.microsecond(), e.microsecond);
    EXPECT_EQ(tzd, e.tzd);
}

// Parses str under fmt and expects the exception message.
void expectFailure(const char* fmt, const char* str, const std::string& message)
{
    // Recognisable start values: if the parser wrote to either output before it failed, the checks
    // after the catch would see it.
    DateTime dt(2001, 2, 3);
    int tzd = 42;
    try
    {
        DateTimeParser::parse(fmt, str, dt, tzd);
        ADD_FAILURE() << str;
    }
    catch (const SyntaxException& exc)
    {
        EXPECT_EQ(exc.message(), message) << str;
    }
    EXPECT_EQ(dt, DateTime(2001, 2, 3));
    EXPECT_EQ(tzd, 42);
    // tryParse has to refuse the same input by returning false instead of throwing.
    EXPECT_FALSE(DateTimeParser::tryParse(fmt, str, dt, tzd));
}

} // namespace

TEST(DateTimeParser, TheThreeHttpDateFormsGiveOneInstant)
{
    for (const char* text :
         {"Sun, 06 Nov 1994 08:49:37 GMT", "Sunday, 06-Nov-94 08:49:37 GMT", "Sun Nov  6 08:49:37 1994"})
    {
        SCOPED_TRACE(text);
        // Starts at a value no case expects, so the 0 must have been written by the parser, even
        // for the third form, which names no zone.
        int tzd = -1;
        DateTime dt = DateTimeParser::parse(text, tzd);
        // The two-digit year 94 of the second form must resolve to 1994.
        expectParsed(dt, tzd, {1994, 11, 6, 8, 49, 37, 0, 0, 0});
    }
}

TEST(DateTimeParser, RecognisesEveryNamedFormat)
{
    const DateTime sample(2005, 1, 2, 3, 4, 5, 678, 901);
    struct Case
    {
        const std::string& fmt;
        int tzd;
        // Only the fractional ISO format prints sub-second digits; after the others the parser
        // must report 0 for both parts.
        bool hasFraction;
    };
    const Case cases[] = {
        {DateTimeFormat::ISO8601_FORMAT, -19800, false}, {DateTimeFormat::ISO8601_FRAC_FORMAT, 3600, true},
        {DateTimeFormat::RFC822_FORMAT, 7200, false},    {DateTimeFormat::RFC1123_FORMAT, 0, false},
        {DateTimeFormat::HTTP_FORMAT, 0, false},         {DateTimeFormat::RFC850_FORMAT, -18000, false},
        {DateTimeFormat::RFC1036_FORMAT, 3600, false},   {DateTimeFormat::ASCTIME_FORMAT, 0, false},
        {DateTimeFormat::SORTABLE_FORMAT, 0, false},
    };
    for (const Case& c : cases)
    {
        std::string text = DateTimeFormatter::format(sample, c.fmt, c.tzd);
        SCOPED_TRACE(text);
        int tzd = 99;
        DateTime dt;
        // ASSERT stops the test here, since without a successful parse the comparisons below would
        // look at leftover values.
        ASSERT_TRUE(DateTimeParser::tryParse(text, dt, tzd));
        expectParsed(dt, tzd, {2005, 1, 2, 3, 4, 5, c.hasFraction ? 678 : 0, c.hasFraction ? 901 : 0, c.tzd});
        // The explicit pattern reads its own output back as well.
        DateTime explicitDt = DateTimeParser::parse(c.fmt, text, tzd);
        EXPECT_EQ(explicitDt, dt);
    }
    // A Wednesday's full name puts the comma at the tenth character.
    int tzd = 0;
    DateTime wednesday = DateTimeParser::parse("Wednesday, 5-Jan-05 03:04:05 GMT", tzd);
    EXPECT_EQ(wednesday, DateTime(2005, 1, 5, 3, 4, 5));
}

TEST(DateTimeParser, FieldsAndDifferentials)
{
    struct Case
    {
        const char* fmt;
        const char* str;
        Expected expected;
    };
    // Fractions are read by place value and cut after six digits: .5 is 500 ms, and .1234567891
    // gives 123 ms and 456 us. Fields the text lacks default to year 0, month 1, day 1 and zero
    // time. Two-digit years up to 68 belong to 2000 and from 69 to 1900. 12:30 AM becomes 00:30,
    // while 1:30 pm becomes 13:30. An unknown zone name such as XYZ counts as differential 0, and
    // AKDT is -8 hours.
    const Case cases[] = {
        {DateTimeFormat::ISO8601_FORMAT.c_str(),
         "2005-01-02T03:04:05+01:00",
         {2005, 1, 2, 3, 4, 5, 0, 0, 3600}},
        {DateTimeFormat::ISO8601_FRAC_FORMAT.c_str(),
         "2005-01-02T03:04:05.5Z",
         {2005, 1, 2, 3, 4, 5, 500, 0, 0}},
        {DateTimeFormat::ISO8601_FRAC_FORMAT.c_str(),
         "2005-01-02T03:04:05,123456-05:30",
         {2005, 1, 2, 3, 4, 5, 123, 456, -19800}},
        {DateTimeFormat::ISO8601_FRAC_FORMAT.c_str(),
         "2005-01-02T03:04:05.1234567891Z",
         {2005, 1, 2, 3, 4, 5, 123, 456, 0}},
        {DateTimeFormat::SORTABLE_FORMAT.c_str(), "2005-01-02", {2005, 1, 2, 0, 0, 0, 0, 0, 0}},
        {"%y", "68", {2068, 1, 1, 0, 0, 0, 0, 0, 0}},
        {"%y", "69", {1969, 1, 1, 0, 0, 0, 0, 0, 0}},
        {"%r", "99", {1999, 1, 1, 0, 0, 0, 0, 0, 0}},
        {"%r", "1899", {1899, 1, 1, 0, 0, 0, 0, 0, 0}},
        {"%H:%M %A", "12:30 AM", {0, 1, 1, 0, 30, 0, 0, 0, 0}},
        {"%H:%M %A", "12:30 PM", {0, 1, 1, 12, 30, 0, 0, 0, 0}},
        {"%H:%M %a", "1:30 pm", {0, 1, 1, 13, 30, 0, 0, 0, 0}},
        {"%H:%M:%S %Z", "03:04:05 XYZ", {0, 1, 1, 3, 4, 5, 0, 0, 0}},
        {"%H:%M:%S %Z", "03:04:05 AKDT", {0, 1, 1, 3, 4, 5, 0, 0, -28800}},
        {"%H:%M:%S %z", "03:04:05 +0530", {0, 1, 1, 3, 4, 5, 0, 0, 19800}},
        {"%b %d %Y", "Sept 9 2005", {2005, 9, 9, 0, 0, 0, 0, 0, 0}},
        {"%b %d %Y", "jul 9 2005", {2005, 7, 9, 0, 0, 0, 0, 0, 0}},
        {"%d.%m.%Y %c", "31.12.1999 8", {1999, 12, 31, 0, 0, 0, 800, 0, 0}},
        {"%d.%m.%Y %i", "31.12.1999 007", {1999, 12, 31, 0, 0, 0, 7, 0, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.str);
        // No case expects 99, so a parse that forgot to set the differential would fail.
        int tzd = 99;
        DateTime dt;
        ASSERT_TRUE(DateTimeParser::tryParse(c.fmt, c.str, dt, tzd));
        expectParsed(dt, tzd, c.expected);
    }
}

TEST(DateTimeParser, Failures)
{
    // The text matches the pattern here, but February has no 30th day; the range check comes on
    // top of the syntax check.
    expectFailure("%b %d %Y", "Feb 30 2005", "date/time component out of range");
    expectFailure("%b %d %Y", "Ja 1 2005", "Month name must be at least three characters long: Ja");
    expectFailure("%b %d %Y", "Jax 1 2005", "Not a valid month name: Jax");
    expectFailure("%H:%M %A", "1:30 XM", "Not a valid AM/PM designator: XM");
    // A long run of digits saturates instead of overflowing.
    expectFailure("%r", "99999999999999999999999", "date/time component out of range");
    // 4294969296 is 2^32 + 2000, so arithmetic that wrapped at 32 bits would turn it into the
    // valid year 2000.
    expectFailure("%r-%m", "4294969296-01", "date/time component out of range");
    // So do fields that a repeated specifier fills again before scaling.
    expectFailure("%i%i%i%c", "9999999999", "date/time component out of range");
    expectFailure("%i%i%i%F", "9999999999", "date/time component out of range");
    // Zone differentials that no zone has: minutes above 59, more than a day.
    for (const char* zone : {"03:04:05 -9999", "03:04:05 +0160", "03:04:05 +2401"})
        expectFailure("%H:%M:%S %z", zone, "date/time component out of range");
    // A zone name is the whole zone: a differential after it could be added
    // to it or (as POSIX TZ has it) mean the opposite sign, and "EST-23"
    // added up is no zone at all.
    for (const char* zone :
         {"03:04:05 EST-23", "03:04:05 EST-01:00", "03:04:05 GMT+01", "03:04:05 GMT+25", "03:04:05 XYZ+01"})
        expectFailure("%H:%M:%S %Z", zone,
                      "zone name followed by a differential: " + std::string(zone).substr(9, 3));
    {
        int tzd = 0;
        // Exactly one day is the largest differential accepted: 24 * 3600 = 86400. One minute
        // more, as in +2401 above, is refused.
        EXPECT_EQ(DateTimeParser::parse("%H:%M %z", "00:00 -2400", tzd), DateTime(0, 1, 1));
        EXPECT_EQ(tzd, -86400);
        DateTime recognised;
        // The differential limits also hold when the format is recognised from the text.
        EXPECT_FALSE(DateTimeParser::tryParse("2005-01-02T03:04:05-99:99", recognised, tzd));
    }

    // Two letters are too few for a weekday name, as with months.
    std::string text = "Mo, x";
    std::string::const_iterator it = text.begin();
    EXPECT_THROW(DateTimeParser::parseDayOfWeek(it, text.cend()), SyntaxException);
    text = " , thurs";
    // The assignment above invalidates the old iterator, so it has to be taken again.
    it = text.begin();
    // Characters before the first letter are skipped, and a lowercase abbreviation is enough.
    // Sunday is 0, so Thursday is 4, and the iterator must end just past the name.
    EXPECT_EQ(DateTimeParser::parseDayOfWeek(it, text.cend()), 4);
    EXPECT_TRUE(it == text.cend());

    DateTime dt(2001, 2, 3);
    int tzd = 42;
    // The first text fits no known format, the second fits one but names an impossible day;
    // neither may change the outputs.
    EXPECT_FALSE(DateTimeParser::tryParse("abc", dt, tzd));
    EXPECT_FALSE(DateTimeParser::tryParse("Sun, 30 Feb 2005 00:00:00 GMT", dt, tzd));
    EXPECT_EQ(dt, DateTime(2001, 2, 3));
    EXPECT_EQ(tzd, 42);
    try
    {
        DateTimeParser::parse("abc", dt, tzd);
        ADD_FAILURE();
    }
    catch (const SyntaxException& exc)
    {
        EXPECT_EQ(exc.message(), "Unsupported or invalid date/time format");
    }
}

// Every text the parser accepts, formatted with its differential and parsed
// again, gives the same fields and differential.
TEST(DateTimeParser, ParseFormatParseIsAFixedPoint)
{
    // Zone names come back as numbers: PDT parses to -25200 and is written as -07:00, which must
    // give the same differential. The list also holds the -24:00 limit.
    for (const char* text :
         {"Sun, 06 Nov 1994 08:49:37 GMT", "Sun, 06 Nov 1994 08:49:37 EST", "2005-01-02T03:04:05+01:00",
          "2005-01-02T03:04:05.123456-05:30", "2005-01-02T03:04:05-24:00", "Sunday, 06-Nov-94 08:49:37 PDT"})
    {
        SCOPED_TRACE(text);
        int tzd = 0;
        DateTime first;
        ASSERT_TRUE(DateTimeParser::tryParse(text, first, tzd));
        // The fractional format is needed here, as the others would drop the microseconds.
        const std::string formatted =
            DateTimeFormatter::format(first, DateTimeFormat::ISO8601_FRAC_FORMAT, tzd);
        int tzd2 = 0;
        DateTime second;
        ASSERT_TRUE(DateTimeParser::tryParse(formatted, second, tzd2)) << formatted;
        EXPECT_EQ(first, second);
        EXPECT_EQ(tzd, tzd2);
    }
}
