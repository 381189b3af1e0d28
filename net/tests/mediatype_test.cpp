/*
 * Pins the text forms of media types and HTTP cookies. Media types are parsed from strings,
 * changed and written back, then compared with each other both exactly and with wildcards. Cookies
 * are tested in two directions: filled through setters and written out, or built from a collection
 * of names and values and read through getters. Where an expiry date depends on the current time,
 * the tests check limits instead of one exact value.
 */
#include "kivo/net/httpcookie.h"
#include "kivo/net/mediatype.h"
#include "kivo/net/namevaluecollection.h"

#include "kivo/datetimeformat.h"
#include "kivo/datetimeformatter.h"
#include "kivo/datetimeparser.h"
#include "kivo/exception.h"
#include "kivo/timestamp.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

using namespace Kivo;
using namespace Kivo::Net;

TEST(MediaType, ParsesAndWrites)
{
    // The written form is normalised, not an echo of the input: outer spaces go, parameters come
    // out sorted by name, and quotes appear only where the value needs them, so utf-8 loses its
    // quotes while x/y gains them. Text between the subtype and the first semicolon is dropped.
    // Without a slash the subtype is empty, yet the slash is still written.
    const struct
    {
        const char* text;
        const char* type;
        const char* subType;
        const char* written;
    } rows[] = {
        {" text/html ; charset=\"utf-8\"", "text", "html", "text/html; charset=utf-8"},
        {"multipart/form-data; boundary=\"a b\"; A=x/y", "multipart", "form-data",
         "multipart/form-data; A=\"x/y\"; boundary=\"a b\""},
        {"text", "text", "", "text/"},
        {"Text/Plain junk;b=1;a=2", "Text", "Plain", "Text/Plain; a=2; b=1"},
        {"", "", "", "/"},
    };
    for (const auto& row : rows)
    {
        MediaType mt(row.text);
        EXPECT_EQ(mt.getType(), row.type) << row.text;
        EXPECT_EQ(mt.getSubType(), row.subType) << row.text;
        EXPECT_EQ(mt.toString(), row.written) << row.text;
    }
}

TEST(MediaType, ParametersAndAssignment)
{
    MediaType mt("text", "plain");
    mt.setParameter("b", "1");
    mt.setParameter("a", "2");
    // Parameter names ignore case, so this replaces the value 2 but keeps the first spelling, and
    // a=3 is written.
    mt.setParameter("A", "3");
    EXPECT_EQ(mt.toString(), "text/plain; a=3; b=1");
    EXPECT_TRUE(mt.hasParameter("B"));
    mt.removeParameter("B");
    EXPECT_THROW(mt.getParameter("b"), NotFoundException);
    // Assigning a string replaces the whole object, so the parameter a=3 must be gone as well.
    mt = "image/png";
    EXPECT_EQ(mt.toString(), "image/png");
    EXPECT_TRUE(mt.parameters().empty());
    MediaType other("a/b;x=1");
    mt.swap(other);
    EXPECT_EQ(mt.getParameter("X"), "1");
    EXPECT_EQ(other.getType(), "image");
}

TEST(MediaType, MatchesAndRanges)
{
    const struct
    {
        const char* mine;
        const char* theirs;
        bool matches;
        bool inRange;
    } rows[] = {
        {"text/*", "text/plain", false, true},        {"*/*", "image/png", false, true},
        {"TEXT/PLAIN", "text/plain;q=1", true, true}, {"text/plain", "text/*", false, true},
        {"text/html", "text/plain", false, false},    {"text/html", "image/html", false, false},
    };
    for (const auto& row : rows)
    {
        MediaType mine(row.mine);
        MediaType theirs(row.theirs);
        EXPECT_EQ(mine.matches(theirs), row.matches) << row.mine << " " << row.theirs;
        EXPECT_EQ(mine.matchesRange(theirs), row.inRange) << row.mine << " " << row.theirs;
    }
    // Given a type alone, both functions leave the subtype out of the comparison.
    EXPECT_TRUE(MediaType("Text/x").matches("text"));
    EXPECT_TRUE(MediaType("text/x").matchesRange("*"));
    EXPECT_FALSE(MediaType("text/x").matchesRange("image"));
}

TEST(HTTPCookie, WritesBothSyntaxes)
{
    // With no version set, values are written without quotes and the comment is left out.
    HTTPCookie plain("a", "b");
    EXPECT_EQ(plain.toString(), "a=b");
    plain.setPath("/x");
    plain.setSecure(true);
    plain.setComment("not written");
    EXPECT_EQ(plain.toString(), "a=b; path=/x; secure");

    HTTPCookie v1("a", "b");
    v1.setVersion(1);
    // Zero is a real age and is written; the -1 set further down leaves Max-Age out altogether.
    v1.setMaxAge(0);
    EXPECT_EQ(v1.toString(), "a=\"b\"; Max-Age=\"0\"; Version=\"1\"");
    v1.setVersion(2);
    v1.setComment("c");
    v1.setDomain("d");
    v1.setPath("/");
    v1.setMaxAge(-1);
    v1.setSecure(true);
    v1.setHttpOnly(true);
    // The order of attributes is fixed by the writer, not by the setter calls. Version 2 still
    // selects the quoted syntax and is written as 1.
    EXPECT_EQ(v1.toString(),
              "a=\"b\"; Comment=\"c\"; Domain=\"d\"; Path=\"/\"; secure; HttpOnly; Version=\"1\"");
}

TEST(HTTPCookie, ExpiresIsNowPlusMaxAge)
{
    HTTPCookie cookie("a", "b");
    cookie.setDomain("example.org");
    cookie.setMaxAge(3600);
    cookie.setHttpOnly(true);
    // The two timestamps enclose the moment at which toString reads the clock, so the expiry can
    // be checked without knowing that moment exactly.
    const Timestamp before;
    const std::string text = cookie.toString();
    const Timestamp after;
    const std::string prefix = "a=b; domain=example.org; expires=";
    ASSERT_EQ(text.compare(0, prefix.size(), prefix), 0) << text;
    // The suffix is 10 characters long. The prefix matched above is longer than that, so the
    // subtraction cannot wrap.
    ASSERT_EQ(text.substr(text.size() - 10), "; HttpOnly");
    const std::string date = text.substr(prefix.size(), text.size() - 10 - prefix.size());
    EXPECT_EQ(date.substr(date.size() - 4), " GMT");
    int tzd;
    const Timestamp expires = DateTimeParser::parse(date, tzd).timestamp();
    const Timestamp::TimeDiff second = Timestamp::resolution();
    // The date text holds whole seconds, so up to one second is lost: written at 12:00:00.7, it
    // reads 13:00:00, only 3599.3 seconds later. Dropping the fraction never makes the date later,
    // so the upper limit needs no slack.
    EXPECT_GE(expires - before, 3599 * second);
    EXPECT_LE(expires - after, 3600 * second);
}

TEST(HTTPCookie, FromSetCookieParameters)
{
    Timestamp inAnHour;
    inAnHour += 3600 * Timestamp::resolution();
    NameValueCollection nvc;
    nvc.add("id", "5");
    nvc.add("Path", "/");
    nvc.add("expires", DateTimeFormatter::format(inAnHour, DateTimeFormat::HTTP_FORMAT));
    // Wins over the expires entry, which alone would give about 3600.
    nvc.add("Max-Age", "60");
    nvc.add("secure", "");
    // The value x still sets the flag, so what counts is that the name is present.
    nvc.add("httponly", "x");
    nvc.add("Domain", "d");
    nvc.add("comment", "c");
    nvc.add("Version", "1");
    HTTPCookie cookie(nvc);
    EXPECT_EQ(cookie.getName(), "id");
    EXPECT_EQ(cookie.getValue(), "5");
    EXPECT_EQ(cookie.getPath(), "/");
    EXPECT_EQ(cookie.getMaxAge(), 60);
    EXPECT_TRUE(cookie.getSecure());
    EXPECT_TRUE(cookie.getHttpOnly());
    EXPECT_EQ(cookie.getDomain(), "d");
    EXPECT_EQ(cookie.getComment(), "c");
    EXPECT_EQ(cookie.getVersion(), 1);

    // The first name that is not an attribute becomes the cookie; the later a=1 is ignored.
    NameValueCollection two;
    two.add("b", "2");
    two.add("a", "1");
    EXPECT_EQ(HTTPCookie(two).toString(), "b=2");

    // Attributes a cookie does not hold are no cookie name.
    NameValueCollection others;
    others.add("id", "5");
    others.add("SameSite", "Lax");
    others.add("Priority", "High");
    others.add("Partitioned", "");
    EXPECT_EQ(HTTPCookie(others).toString(), "id=5");
}

TEST(HTTPCookie, ExpiresFarAwayOrPastStaysWithinRange)
{
    // The age is the distance from now in seconds. For the year 9999 that is far more than an int
    // holds, so it stops at the maximum. For 1970 it depends on the clock, so -1 here only marks a
    // date in the past, and the loop checks for a large negative number.
    const struct
    {
        const char* date;
        int maxAge;
    } rows[] = {
        {"Fri, 31 Dec 9999 23:59:59 GMT", std::numeric_limits<int>::max()},
        {"Thu, 01 Jan 1970 00:00:00 GMT", -1},
    };
    for (const auto& row : rows)
    {
        NameValueCollection nvc;
        nvc.add("expires", row.date);
        const int maxAge = HTTPCookie(nvc).getMaxAge();
        if (row.maxAge < 0)
            EXPECT_LT(maxAge, -1000000) << row.date;
        else
            EXPECT_EQ(maxAge, row.maxAge) << row.date;
    }
}

TEST(HTTPCookie, MalformedAttributesThrow)
{
    // These attributes are converted to a number or a date, and the text soon is neither.
    for (const char* name : {"max-age", "version", "expires"})
    {
        NameValueCollection nvc;
        nvc.add(name, "soon");
        EXPECT_THROW(HTTPCookie cookie(nvc), SyntaxException) << name;
    }
}

TEST(HTTPCookie, EscapeAndUnescape)
{
    const std::string value = "a;b, c=(d)";
    const std::string escaped = HTTPCookie::escape(value);
    // None of the separators may survive escaping, since they would end or split the value in a
    // header; the semicolon, for one, becomes %3B.
    EXPECT_EQ(escaped.find_first_of(";, ()"), std::string::npos) << escaped;
    EXPECT_NE(escaped.find("%3B"), std::string::npos) << escaped;
    EXPECT_EQ(HTTPCookie::unescape(escaped), value);
    // A percent sign must be followed by hexadecimal digits, and z is not one.
    EXPECT_THROW(HTTPCookie::unescape("%zz"), SyntaxException);
}
