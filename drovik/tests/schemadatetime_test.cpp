/*
 * Checks how date and time texts are written and read, and how they convert to DateTime.
 * SchemaDateTime formats or parses a plain DateTime in the form the caller picks, while the
 * Schema...Value classes hold the parsed text's value and convert on request. Text of the wrong
 * shape fails with SyntaxException when it is read; a year that DateTime cannot hold fails with
 * RangeException when it is converted.
 */
#include "kivo/datetimeformatter.h"
#include "kivo/drovik/schemadatetime.h"
#include "kivo/drovik/schematemporal.h"
#include "kivo/exception.h"

#include <gtest/gtest.h>

using Kivo::DateTime;
using Kivo::Drovik::SchemaDateTime;

TEST(SchemaDateTime, WritesTheDateAndTimeForms)
{
    const DateTime value(1990, 1, 2, 13, 14, 15);
    EXPECT_EQ("1990-01-02", SchemaDateTime::format(value, SchemaDateTime::DATE));
    EXPECT_EQ("13:14:15Z", SchemaDateTime::format(value, SchemaDateTime::TIME));
    // The fraction is left out when it is zero and otherwise has six digits, so 250 milliseconds
    // become .250000.
    EXPECT_EQ("13:14:15.250000Z",
              SchemaDateTime::format(DateTime(1990, 1, 2, 13, 14, 15, 250), SchemaDateTime::TIME));
}

TEST(SchemaDateTime, ReadsWhatPeersWriteAndRefusesTheRest)
{
    struct Case
    {
        SchemaDateTime::Form form;
        const char* text;
        DateTime expected;
    };
    // A time is moved to UTC and placed on 1 January 1970. The day never changes: 23:30 at -01:00
    // is 24:30 in UTC and wraps to 00:30 of the same date.
    const Case good[] = {
        {SchemaDateTime::DATE, "1990-01-02", DateTime(1990, 1, 2)},
        {SchemaDateTime::DATE, "1990-01-02Z", DateTime(1990, 1, 2)},
        // A date names a day: its zone does not move it.
        {SchemaDateTime::DATE, "1990-01-02-05:00", DateTime(1990, 1, 2)},
        {SchemaDateTime::TIME, "13:14:15", DateTime(1970, 1, 1, 13, 14, 15)},
        {SchemaDateTime::TIME, "13:14:15.5Z", DateTime(1970, 1, 1, 13, 14, 15, 500)},
        {SchemaDateTime::TIME, "13:14:15+02:00", DateTime(1970, 1, 1, 11, 14, 15)},
        {SchemaDateTime::TIME, "23:30:00-01:00", DateTime(1970, 1, 1, 0, 30, 0)},
        {SchemaDateTime::TIME, "00:30:00+01:00", DateTime(1970, 1, 1, 23, 30, 0)},
    };
    for (const Case& c : good)
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.expected, SchemaDateTime::parse(c.text, c.form));
    }
    // Neither form accepts the other's text. Fields need their full width, the day must exist in
    // its month, a point needs digits after it, and a zone needs its colon and a valid range.
    const std::pair<SchemaDateTime::Form, const char*> bad[] = {
        {SchemaDateTime::DATE, "1990-01-02T00:00:00.000000Z"},
        {SchemaDateTime::DATE, "1990-1-2"},
        {SchemaDateTime::DATE, "1990-02-30"},
        {SchemaDateTime::DATE, "x1990-01-02"},
        {SchemaDateTime::TIME, "1990-01-02T13:14:15Z"},
        {SchemaDateTime::TIME, "13:14"},
        {SchemaDateTime::TIME, "25:00:00"},
        {SchemaDateTime::TIME, "13:14:15."},
        {SchemaDateTime::TIME, "13:14:15+0200"},
        {SchemaDateTime::TIME, "13:14:15+99:99"},
        {SchemaDateTime::TIME, ""},
    };
    for (const auto& b : bad)
    {
        SCOPED_TRACE(b.second);
        EXPECT_THROW(SchemaDateTime::parse(b.second, b.first), Kivo::SyntaxException);
    }
}

namespace
{

// Turns a refusal for range into text, so one table can hold both outcomes. Other exceptions, such
// as one for bad syntax, pass through and fail the test.
template <class T> std::string toDateTimeOrRefusal(const char* text)
{
    try
    {
        return Kivo::DateTimeFormatter::format(T(text).toDateTime(), "%Y-%m-%dT%H:%M:%S.%F");
    }
    catch (const Kivo::RangeException&)
    {
        return "out of range";
    }
}

} // namespace

// Between the values of generated classes and DateTime: a DateTime is an
// instant in UTC; the years it cannot hold are refused, never wrapped.
TEST(SchemaTemporal, ConvertsToAndFromDateTimeWhereItFits)
{
    using Kivo::Drovik::SchemaDateTimeValue;
    using Kivo::Drovik::SchemaDateValue;
    using Kivo::Drovik::SchemaTimeValue;
    // 123 milliseconds and 400 microseconds are .123400 seconds. The value classes drop trailing
    // zeros and write .1234, unlike SchemaDateTime with its fixed six digits.
    const DateTime instant(2026, 12, 19, 10, 0, 0, 123, 400);
    EXPECT_EQ("2026-12-19T10:00:00.1234Z", SchemaDateTimeValue(instant).toString());
    EXPECT_EQ("2026-12-19", SchemaDateValue(instant).toString());
    EXPECT_EQ("10:00:00.1234Z", SchemaTimeValue(instant).toString());
    EXPECT_EQ("2026-12-19T10:00:00Z", SchemaDateTimeValue(DateTime(2026, 12, 19, 10, 0, 0)).toString());
    EXPECT_EQ(instant, SchemaDateTimeValue(instant).toDateTime());

    // The range is checked after the zone is applied: midnight of 0000-01-01 at +00:01 is a minute
    // before year 0, and 23:00 on 9999-12-31 at -01:00 is already year 10000. Digits beyond
    // microseconds are cut, not rounded: .1234567 gives .123456.
    const std::pair<std::string, std::string> cases[] = {
        {toDateTimeOrRefusal<SchemaDateTimeValue>("2026-12-19T10:00:00.5-05:00"),
         "2026-12-19T15:00:00.500000"},
        {toDateTimeOrRefusal<SchemaDateTimeValue>("2026-12-19T10:00:00.1234567"),
         "2026-12-19T10:00:00.123456"},
        {toDateTimeOrRefusal<SchemaDateTimeValue>("0000-01-01T00:00:00Z"), "0000-01-01T00:00:00.000000"},
        {toDateTimeOrRefusal<SchemaDateTimeValue>("0000-01-01T00:00:00+00:01"), "out of range"},
        {toDateTimeOrRefusal<SchemaDateTimeValue>("9999-12-31T23:00:00-01:00"), "out of range"},
        {toDateTimeOrRefusal<SchemaDateTimeValue>("10000-01-01T00:00:00Z"), "out of range"},
        {toDateTimeOrRefusal<SchemaDateTimeValue>("-0001-01-01T00:00:00Z"), "out of range"},
        {toDateTimeOrRefusal<SchemaDateValue>("1990-01-02-05:00"), "1990-01-02T00:00:00.000000"},
        {toDateTimeOrRefusal<SchemaDateValue>("12345-01-02"), "out of range"},
        {toDateTimeOrRefusal<SchemaTimeValue>("00:30:00+01:00"), "1970-01-01T23:30:00.000000"},
    };
    for (const auto& [got, expected] : cases)
        EXPECT_EQ(expected, got);
    EXPECT_THROW(SchemaDateTimeValue("2026-12-19"), Kivo::SyntaxException);
    // A value with a zone differs from one without, even for the same digits: the default value
    // equals the text without Z and not the one with it.
    EXPECT_FALSE(SchemaDateTimeValue() == SchemaDateTimeValue("1970-01-01T00:00:00Z"));
    EXPECT_EQ(SchemaDateTimeValue(), SchemaDateTimeValue("1970-01-01T00:00:00"));
}
