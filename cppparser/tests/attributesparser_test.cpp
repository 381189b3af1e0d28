/*
 * Feeds annotation texts to the attribute parser through a string stream and compares the stored
 * entries and the failure message with a table. The entries are checked after a failure too, since
 * the parser writes into the caller's Attributes as it goes. A second test checks that deep
 * nesting ends in an exception.
 */
#include "kivo/cppparser/attributesparser.h"

#include "kivo/exception.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace Kivo::CppParser;

namespace
{

// Flattens the attributes in iteration order, which is by name and not by position in the text:
// "remote, oneway" gives "oneway=;remote=;".
std::string entries(const Attributes& attrs)
{
    std::string result;
    for (const auto& entry : attrs)
        result += entry.first + "=" + entry.second + ";";
    return result;
}

} // namespace

// Each case: annotation text, the entries stored (also those stored before a
// failure), and the failure message (empty: none).
TEST(AttributesParser, EntriesAndErrors)
{
    const struct
    {
        const char* text;
        const char* entries;
        const char* error;
    } cases[] = {
        {"remote", "remote=;", ""},
        {"remote, oneway", "oneway=;remote=;", ""},
        {"remote oneway", "oneway=;remote=;", ""},
        {"cacheExpire = 10", "cacheExpire=10;", ""},
        {"name = \"a b\"", "name=a b;", ""},
        {"kind = class", "kind=class;", ""},
        {"soap = { header = true, ns.prefix = x }", "soap=;soap.header=true;soap.ns.prefix=x;", ""},
        {"a = { b = { c = 1 } d }, e", "a=;a.b=;a.b.c=1;a.d=;e=;", ""},
        {"x = 1, x = 2", "x=2;", ""},
        {"", "", ""},
        {"a = -1", "", "bad attribute declaration"},
        {"a = 1.5", "", "bad attribute declaration"},
        {"a = { b", "a.b=;", "bad attribute declaration"},
        {"a.b.", "", "identifier expected"},
        {"ok, = 1", "ok=;", "identifier expected"},
        {"a = b c = d }", "a=b;c=d;", "extra tokens found in attribute declaration"},
    };
    for (const auto& c : cases)
    {
        Attributes attrs;
        std::istringstream istr(c.text);
        AttributesParser parser(attrs, istr);
        std::string error;
        try
        {
            parser.parse();
        }
        catch (const Kivo::SyntaxException& exc)
        {
            error = exc.message();
        }
        EXPECT_EQ(c.error, error) << c.text;
        EXPECT_EQ(c.entries, entries(attrs)) << c.text;
    }
}

// Braces nested without bound would overflow the stack.
TEST(AttributesParser, NestingIsBounded)
{
    std::string deep;
    // No brace is ever closed, and an unclosed brace is an error of its own ("a = { b" fails with
    // "bad attribute declaration"). The exact message below shows that it was the depth limit that
    // stopped the parser.
    for (int i = 0; i < 10000; ++i)
        deep += "a = {";
    Attributes attrs;
    std::istringstream istr(deep);
    AttributesParser parser(attrs, istr);
    try
    {
        parser.parse();
        FAIL() << "no exception";
    }
    catch (const Kivo::SyntaxException& exc)
    {
        EXPECT_EQ("attribute braces nested too deeply", exc.message());
    }
}
