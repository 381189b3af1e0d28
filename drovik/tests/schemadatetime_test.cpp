#include "kivo/drovik/schemadatetime.h"
#include "kivo/exception.h"

#include <gtest/gtest.h>

using Kivo::DateTime;
using Kivo::Drovik::SchemaDateTime;

TEST(SchemaDateTime, WritesTheDateAndTimeForms)
{
    const DateTime value(1990, 1, 2, 13, 14, 15);
    EXPECT_EQ("1990-01-02", SchemaDateTime::format(value, SchemaDateTime::DATE));
    EXPECT_EQ("13:14:15Z", SchemaDateTime::format(value, SchemaDateTime::TIME));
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
