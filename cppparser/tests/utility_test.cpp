#include "kivo/cppparser/utility.h"

#include <gtest/gtest.h>

using Kivo::CppParser::Utility;

TEST(UtilityReplace, ReplacesEveryOccurrenceWithoutOverlap)
{
    const struct
    {
        const char* text;
        const char* what;
        const char* with;
        const char* result;
    } cases[] = {
        {"A::B::C", "::", "/", "A/B/C"}, {"abc", "x", "y", "abc"}, {"aaa", "aa", "b", "ba"},
        {"::lead", "::", "", "lead"},    {"", "a", "b", ""},       {"ab", "ab", "abab", "abab"},
        {"x.y", "", "z", "x.y"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.result, Utility::replace(c.text, c.what, c.with)) << c.text;
}
