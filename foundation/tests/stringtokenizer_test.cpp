/*
 * Splits strings at any of a set of separator characters and compares the tokens with a table,
 * once through the iterators and once by index. Further calls check that an index past the last
 * token throws.
 */
#include "kivo/exception.h"
#include "kivo/stringtokenizer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Kivo;

namespace
{

using Tokens = std::vector<std::string>;

struct Case
{
    std::string text;
    std::string separators;
    int options;
    Tokens tokens;
};

const int IE = StringTokenizer::IGNORE_EMPTY;
const int TR = StringTokenizer::TRIM;

// A separator at the end adds no empty token, one at the start does: /a//b/ gives an empty token,
// a, an empty token and b. TRIM shortens a blank token to an empty one and keeps it unless
// IGNORE_EMPTY is set too, but with a blank as separator it also drops the empty token between two
// blanks.
const Case cases[] = {
    {"", ",", 0, {}},
    {"", ",", IE | TR, {}},
    {"a,b", ",", 0, {"a", "b"}},
    {"a,,b", ",", 0, {"a", "", "b"}},
    {"a,,b", ",", IE, {"a", "b"}},
    {"a,b,", ",", 0, {"a", "b"}},
    {",a", ",", 0, {"", "a"}},
    {",", ",", 0, {""}},
    {",", ",", IE, {}},
    {" a , b ", ",", TR, {"a", "b"}},
    {" a , b ", ",", 0, {" a ", " b "}},
    {"a,   ,b", ",", TR, {"a", "", "b"}},
    {"a,   ,b", ",", TR | IE, {"a", "b"}},
    {"a,  ", ",", TR, {"a", ""}},
    {"a  b", " ", TR, {"a", "b"}},
    {"a  b", " ", 0, {"a", "", "b"}},
    {"a;b,c:d", ",;", 0, {"a", "b", "c:d"}},
    {"x, y;z ,", ",;", TR | IE, {"x", "y", "z"}},
    {"\tone\r\n\n  two \n", "\n", TR, {"one", "two"}},
    {"/a//b/", "/", 0, {"", "a", "", "b"}},
    {"abc", "", 0, {"abc"}},
    {"a\xc3\xa9,b", ",", TR, {"a\xc3\xa9", "b"}},
};

} // namespace

TEST(StringTokenizer, SplitsByTheTableOfFlags)
{
    for (const Case& c : cases)
    {
        SCOPED_TRACE("'" + c.text + "' at '" + c.separators + "' options " + std::to_string(c.options));
        StringTokenizer tokenizer(c.text, c.separators, c.options);
        EXPECT_EQ(Tokens(tokenizer.begin(), tokenizer.end()), c.tokens);
        // Asserted, so that the loop does not index c.tokens out of its range when the counts
        // differ.
        ASSERT_EQ(tokenizer.count(), c.tokens.size());
        for (unsigned i = 0; i < tokenizer.count(); ++i)
            EXPECT_EQ(tokenizer[i], c.tokens[i]);
    }
}

TEST(StringTokenizer, IndexPastTheLastTokenThrowsRangeException)
{
    StringTokenizer tokenizer("a,b", ",");
    EXPECT_EQ(tokenizer[1], "b");
    EXPECT_THROW(tokenizer[2], RangeException);
    StringTokenizer empty("", ",");
    EXPECT_THROW(empty[0], RangeException);
}
