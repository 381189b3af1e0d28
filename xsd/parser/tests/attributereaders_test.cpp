/*
 * Pins down how the attribute readers turn the text of one schema attribute into a number, an
 * enumerator or a flag. Each case builds a map with mapOf and passes the reader the map's end()
 * next to the result of find("a"), so an absent attribute arrives as two equal iterators. The
 * tables set absent, empty and misspelt values beside the valid ones, because the readers differ
 * there: some fall back to a default, some clear their flags and some throw.
 */
#include "../src/attributereaders.h"
#include "kivo/exception.h"
#include "kivo/xsd/types/xsdexception.h"

#include <gtest/gtest.h>

using namespace Kivo::XSD::Parser::Detail;
using Kivo::XSD::Parser::XSDContentHandler;
using Kivo::XSD::Types::AbstractAttribute;
using Kivo::XSD::Types::Any;

namespace
{

// An attribute map holding v under "a", or nothing when v is null.
XSDContentHandler::AttributeMap mapOf(const char* v)
{
    XSDContentHandler::AttributeMap map;
    // A null pointer and "" are different inputs: null leaves the map empty, while "" inserts an
    // attribute with an empty value.
    if (v)
        map.insert(XSDContentHandler::AttributeMap::value_type("a", v));
    return map;
}

TEST(AttributeReadersTest, OccurrenceBounds)
{
    struct Case
    {
        const char* value;
        unsigned min;
        unsigned max;
    };
    // Absent and empty both give the default of 1, whereas "0" is kept as a real bound.
    const Case cases[] = {{nullptr, 1, 1}, {"", 1, 1}, {"0", 0, 0}, {"7", 7, 7}};
    for (const Case& c : cases)
    {
        auto m = mapOf(c.value);
        EXPECT_EQ(c.min, parseMinOccurs(m.end(), m.find("a")));
        EXPECT_EQ(c.max, parseMaxOccurs(m.end(), m.find("a")));
    }
    auto unbounded = mapOf("unbounded");
    // The largest 32-bit unsigned value stands for no upper limit. The word is valid for the
    // maximum alone, so parseMinOccurs throws on the same map.
    EXPECT_EQ(4294967295u, parseMaxOccurs(unbounded.end(), unbounded.find("a")));
    EXPECT_THROW(parseMinOccurs(unbounded.end(), unbounded.find("a")), Kivo::SyntaxException);
    for (const char* bad : {"Unbounded", "x", "1x"})
    {
        auto m = mapOf(bad);
        EXPECT_THROW(parseMaxOccurs(m.end(), m.find("a")), Kivo::SyntaxException) << bad;
    }
}

TEST(AttributeReadersTest, ProcessContentsUseAndSimpleReaders)
{
    struct Case
    {
        const char* value;
        Any::ProcessStyle style;
    };
    // "LAX" yields strict: the match is case-sensitive, and an unknown word falls back to the
    // default without an error.
    const Case cases[] = {{nullptr, Any::PROCESS_STRICT},
                          {"strict", Any::PROCESS_STRICT},
                          {"LAX", Any::PROCESS_STRICT},
                          {"lax", Any::PROCESS_LAX},
                          {"skip", Any::PROCESS_SKIP}};
    for (const Case& c : cases)
    {
        auto m = mapOf(c.value);
        EXPECT_EQ(c.style, parseAnyProcessContents(m.end(), m.find("a")));
        // The two readers return different enumeration types, so the comparison goes through int
        // and needs both to number their styles alike.
        EXPECT_EQ(static_cast<int>(c.style),
                  static_cast<int>(parseAnyAttributeProcessContents(m.end(), m.find("a"))));
    }
    struct UseCase
    {
        const char* value;
        AbstractAttribute::Usage usage;
    };
    const UseCase uses[] = {{nullptr, AbstractAttribute::USAGE_OPTIONAL},
                            {"mandatory", AbstractAttribute::USAGE_OPTIONAL},
                            {"required", AbstractAttribute::USAGE_REQUIRED},
                            {"prohibited", AbstractAttribute::USAGE_PROHIBITED},
                            {"optional", AbstractAttribute::USAGE_OPTIONAL}};
    for (const UseCase& c : uses)
    {
        auto m = mapOf(c.value);
        EXPECT_EQ(c.usage, parseUse(m.end(), m.find("a"), AbstractAttribute::USAGE_OPTIONAL));
    }
    auto none = mapOf(nullptr);
    auto one = mapOf("1");
    auto upper = mapOf("TRUE");
    // Defaults are passed as the opposite of the result where a value is present. "TRUE" with a
    // default of true gives false: an unrecognised value does not fall back to the default.
    EXPECT_TRUE(boolAttribute(one.end(), one.find("a"), false));
    EXPECT_FALSE(boolAttribute(upper.end(), upper.find("a"), true));
    EXPECT_TRUE(boolAttribute(none.end(), none.find("a"), true));
    auto qualified = mapOf("qualified");
    EXPECT_TRUE(formAttribute(qualified.end(), qualified.find("a"), false));
    EXPECT_FALSE(formAttribute(upper.end(), upper.find("a"), true));
    EXPECT_THROW(requiredAttribute(none.end(), none.find("a")), Kivo::XSD::Types::SchemaException);
}

TEST(AttributeReadersTest, DerivationFlags)
{
    struct Case
    {
        const char* value;
        bool preset;
        bool restriction, extension, substitution;
    };
    // With a preset of true, "extension restriction" leaves substitution false and "" leaves all
    // three false: a present value overwrites the flags, an absent one keeps them.
    const Case cases[] = {
        {"#all", false, true, true, true},         {"extension restriction", true, true, true, false},
        {"", true, false, false, false},           {nullptr, true, true, true, true},
        {"extensions", false, false, true, false},
    };
    for (const Case& c : cases)
    {
        auto m = mapOf(c.value);
        bool r = c.preset, e = c.preset, s = c.preset;
        parseBlock(m.end(), m.find("a"), r, e, s);
        EXPECT_EQ(c.restriction, r) << (c.value ? c.value : "(absent)");
        EXPECT_EQ(c.extension, e) << (c.value ? c.value : "(absent)");
        EXPECT_EQ(c.substitution, s) << (c.value ? c.value : "(absent)");
    }
    auto sub = mapOf("substitution");
    bool r = true, e = true;
    parseFinal(sub.end(), sub.find("a"), r, e);
    EXPECT_FALSE(r || e);

    struct DefaultCase
    {
        const char* value;
        bool restriction, extension, list, unionFlag;
    };
    const DefaultCase defaults[] = {{nullptr, false, false, false, false},
                                    {"#all", true, true, true, true},
                                    {"list union", false, false, true, true},
                                    {"extensions", false, true, false, false}};
    for (const DefaultCase& c : defaults)
    {
        auto m = mapOf(c.value);
        // Starting from true shows that an absent attribute clears these flags, unlike in
        // parseBlock.
        bool fr = true, fe = true, fl = true, fu = true;
        parseFinalDefault(m.end(), m.find("a"), fr, fe, fl, fu);
        EXPECT_EQ(c.restriction, fr);
        EXPECT_EQ(c.extension, fe);
        EXPECT_EQ(c.list, fl);
        EXPECT_EQ(c.unionFlag, fu);
    }
}

} // namespace
