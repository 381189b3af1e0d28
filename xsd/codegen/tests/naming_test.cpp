/*
 * Checks the text the generator writes into C++ source: identifiers made from XML names, escaped
 * literals, C++ types for schema types, and initialisers for default values. The naming and
 * literal tests call Utility's functions directly, while the type tests go through the map that
 * builtinTypeMap() returns. Default values take a longer path: defaultFor looks up the schema
 * type, wraps it in a private member and asks the map for the initialiser.
 */
#include "kivo/exception.h"
#include "kivo/xsd/codegen/builtintypemap.h"
#include "kivo/xsd/codegen/utility.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace Kivo::XSD::CodeGen;

namespace
{

// The rule only labels a failure; convert holds the function under test, so one table can cover
// several of them.
struct NameCase
{
    const char* rule;
    std::function<std::string(const std::string&)> convert;
    std::string input;
    std::string expected;
};

} // namespace

TEST(Naming, XmlNamesBecomeValidCppNames)
{
    // Characters are replaced byte by byte, so two umlauts of two UTF-8 bytes each give four
    // underscores. className drops a trailing Type only if something is left, and keeps it in
    // TypeInfoType. varName lowers the first letter before it looks for keywords, so Default ends
    // as default_. A member's leading underscore already sets class apart from the keyword;
    // paramName strips it, so class then needs the suffix and 9lives gets its underscore back.
    const NameCase cases[] = {
        {"clean", Utility::cleanName, "#order-item", "order_item"},
        {"clean", Utility::cleanName, "\xc3\xa4\xc3\xb6", "____"},
        {"clean", Utility::cleanName, "#", "_"},
        {"class", Utility::className, "addressType", "Address"},
        {"class", Utility::className, "Types", "Types"},
        {"class", Utility::className, "Type", "Type"},
        {"class", Utility::className, "TypeInfoType", "TypeInfoType"},
        {"class", Utility::className, "1st", "_1st"},
        {"class", Utility::className, "#", "_"},
        {"class", Utility::className, "a\"b\\c */", "A_b_c___"},
        {"var", Utility::varName, "Default", "default_"},
        {"var", Utility::varName, "using", "using_"},
        {"var", Utility::varName, "OrderId", "orderId"},
        {"var", Utility::varName, "9lives", "_9lives"},
        {"member", Utility::memberName, "OrderId", "_orderId"},
        {"member", Utility::memberName, "class", "_class"},
        {"param", Utility::paramName, "_x", "x"},
        {"param", Utility::paramName, "_class", "class_"},
        {"param", Utility::paramName, "_orderId", "orderId"},
        {"param", Utility::paramName, "_9lives", "_9lives"},
        {"getter", Utility::getterName, "_orderId", "getOrderId"},
        {"getter", Utility::getterName, "value", "getValue"},
        {"setter", Utility::setterName, "_orderId", "setOrderId"},
    };
    for (const NameCase& c : cases)
        EXPECT_EQ(c.expected, c.convert(c.input)) << c.rule << " of " << c.input;
}

TEST(Naming, MalformedNamesFailTheirAssertions)
{
    // An empty name breaks a precondition, whereas the lone # above still converts to an
    // underscore.
    EXPECT_THROW(Utility::className(""), Kivo::AssertionViolationException);
    EXPECT_THROW(Utility::varName(""), Kivo::AssertionViolationException);
    // paramName needs a leading underscore with something behind it: the first input has no rest,
    // the second no underscore. getterName takes value without one, yet refuses a bare underscore.
    EXPECT_THROW(Utility::paramName("_"), Kivo::AssertionViolationException);
    EXPECT_THROW(Utility::paramName("ab"), Kivo::AssertionViolationException);
    EXPECT_THROW(Utility::getterName("_"), Kivo::AssertionViolationException);
}

TEST(Naming, KeywordTableHoldsTheLanguageKeywordsOnly)
{
    for (const char* keyword : {"alignas", "and_eq", "char16_t", "const_cast", "constexpr", "decltype",
                                "noexcept", "nullptr", "static_assert", "thread_local", "xor_eq", "wchar_t"})
        EXPECT_TRUE(Utility::isKeyword(keyword)) << keyword;
    // override and final are special only in certain positions and stay valid identifiers. The
    // lookup is case-sensitive and compares the whole word, so Class and _class count as ordinary
    // names.
    for (const char* other : {"", "Class", "override", "final", "string", "main", "_class"})
        EXPECT_FALSE(Utility::isKeyword(other)) << other;
    EXPECT_TRUE(Utility::isBuiltinNamespace("http://www.w3.org/2001/XMLSchema"));
    EXPECT_TRUE(Utility::isBuiltinNamespace("http://www.w3.org/XML/1998/namespace"));
    EXPECT_FALSE(Utility::isBuiltinNamespace("urn:other"));
}

TEST(Naming, LiteralsEscapeWhatWouldEndOrChangeThem)
{
    EXPECT_EQ("\"plain text\"", Utility::stringLiteral("plain text"));
    EXPECT_EQ("\"a\\\"b\\\\c\"", Utility::stringLiteral("a\"b\\c"));
    // Octal escapes cannot swallow a following digit.
    EXPECT_EQ("\"\\0121\\011\"", Utility::stringLiteral("\n1\t"));
    // Two question marks and an equals sign form a trigraph in older C++ standards, which would
    // become # inside the literal. The input is escaped for the same reason.
    EXPECT_EQ("\"\\?\\?=\"", Utility::stringLiteral("?\?="));
    // annotationValue leaves this question mark alone, while the anyURI default further down gets
    // it escaped.
    EXPECT_EQ("\"http://x/?a=1\"", Utility::annotationValue("http://x/?a=1"));
    EXPECT_EQ("\"line\\015\\012end\\\\\"", Utility::annotationValue("line\r\nend\\"));
}

TEST(BuiltinTypes, TableMapsTheSchemaTypes)
{
    const BuiltinTypeMap& map = builtinTypeMap();
    EXPECT_EQ(46u, map.types().size());
    struct Row
    {
        const char* xml;
        const char* qualified;
        const char* header;
        bool system;
        // Marks a list type such as NMTOKENS, whose C++ type here is that of one item.
        // base64Binary has it false although it maps to a std::vector, because those bytes are a
        // single value.
        bool vector;
        // gYear and anyURI both map to std::string but differ here, so the flag cannot be derived
        // from the C++ type.
        bool byValue;
        bool quoted;
    };
    const Row rows[] = {
        {"integer", "::int", "", true, false, true, false},
        {"decimal", "::double", "", true, false, true, false},
        {"long", "Kivo::Int64", "kivo/types.h", false, false, true, false},
        {"unsignedLong", "Kivo::UInt64", "kivo/types.h", false, false, true, false},
        {"base64Binary", "std::vector<char>", "vector", true, false, false, true},
        {"dateTime", "Kivo::Drovik::SchemaDateTimeValue", "kivo/drovik/schematemporal.h", false, false, false,
         true},
        {"date", "Kivo::Drovik::SchemaDateValue", "kivo/drovik/schematemporal.h", false, false, false, true},
        {"time", "Kivo::Drovik::SchemaTimeValue", "kivo/drovik/schematemporal.h", false, false, false, true},
        {"anyURI", "std::string", "string", true, false, false, true},
        {"gYear", "std::string", "string", true, false, true, true},
        {"NMTOKENS", "std::string", "string", true, true, false, true},
        {"unsignedByte", "Kivo::UInt8", "kivo/types.h", false, false, true, false},
    };
    for (const Row& row : rows)
    {
        const TypeInfo& t = map.get(row.xml);
        EXPECT_EQ(row.qualified, t.qualifiedName()) << row.xml;
        EXPECT_EQ(row.header, t.header()) << row.xml;
        EXPECT_EQ(row.system, t.systemHeader()) << row.xml;
        EXPECT_EQ(row.vector, t.isVector()) << row.xml;
        EXPECT_EQ(row.byValue, t.valueType()) << row.xml;
        EXPECT_EQ(row.quoted, map.isQuoted(t)) << row.xml;
        EXPECT_TRUE(map.isBuiltin(t));
        EXPECT_EQ("http://www.w3.org/2001/XMLSchema", t.xmlNamespace());
    }
    EXPECT_EQ(17u, map.allTypes().size());
    EXPECT_THROW(map.get("anyThing"), Kivo::NotFoundException);
    EXPECT_FALSE(map.isBuiltin(TypeInfo("Person", "Sample", "", "", false, false, false)));
}

namespace
{

// Shared by the accepting and the refusing test; the latter leaves expected empty and does not
// read it.
struct DefaultCase
{
    const char* xmlType;
    std::string value;
    std::string expected;
};

// The default of a member of the built-in type.
std::string defaultFor(const std::string& xmlType, const std::string& value)
{
    // defaultValue takes the class and constructor along with the member, so bare ones are made
    // for the call. They may go out of scope afterwards, as the result is a string of its own.
    ClassInfo cls("Holder", "", "", "Holder.h", "");
    Constructor constr(cls, 0);
    const Variable var("_member", builtinTypeMap().get(xmlType), Variable::ACC_PRIVATE, 0, 0, false, false);
    return builtinTypeMap().defaultValue(cls, constr, var, value);
}

} // namespace

TEST(BuiltinTypes, DefaultValuesAreNormalisedLiterals)
{
    // A long that is negative or needs more than 32 bits is written in two halves: -1 has high
    // half -1 and low half 4294967295, since -4294967296 + 4294967295 is -1. Numbers are written
    // anew, so 007 loses the zeros that would make it an octal literal. Hour 24 means midnight of
    // the next day, which moves 01-01 to 01-02; a bare time wraps to 00:00:00.
    const DefaultCase cases[] = {
        {"long", "5", "5"},
        {"long", "4294967296", "(((Kivo::Int64)1) << 32) + 0u"},
        {"long", "-1", "(((Kivo::Int64)-1) << 32) + 4294967295u"},
        {"unsignedLong", "5", "5u"},
        {"unsignedLong", "4294967297", "(((Kivo::UInt64)1u) << 32) + 1u"},
        {"string", "abc", "\"abc\""},
        {"string", "say \"hi\"\\\n", "\"say \\\"hi\\\"\\\\\\012\""},
        {"gYear", "2001", "\"2001\""},
        {"int", " 007 ", "7"},
        {"int", "-2147483648", "-2147483648"},
        {"byte", "-128", "-128"},
        {"unsignedShort", "65535", "65535"},
        {"boolean", "1", "true"},
        {"boolean", "false", "false"},
        {"double", "1.50", "1.5"},
        {"float", "2", "2"},
        {"anyURI", "http://x/?#", "\"http://x/\\?#\""},
        {"base64Binary", "QUI=", "std::vector<char>{'\\x41', '\\x42'}"},
        // Dates and times as their values' text: the zone, or none, and
        // every fraction digit as written.
        {"dateTime", "2001-01-01T00:00:00Z", "Kivo::Drovik::SchemaDateTimeValue(\"2001-01-01T00:00:00Z\")"},
        {"dateTime", "-10000-01-01T24:00:00.00",
         "Kivo::Drovik::SchemaDateTimeValue(\"-10000-01-02T00:00:00.00\")"},
        {"date", "2024-02-29", "Kivo::Drovik::SchemaDateValue(\"2024-02-29\")"},
        {"date", " 1990-01-02+05:00 ", "Kivo::Drovik::SchemaDateValue(\"1990-01-02+05:00\")"},
        {"time", "13:14:15", "Kivo::Drovik::SchemaTimeValue(\"13:14:15\")"},
        {"time", "13:14:15.25-01:30", "Kivo::Drovik::SchemaTimeValue(\"13:14:15.25-01:30\")"},
        {"time", "24:00:00", "Kivo::Drovik::SchemaTimeValue(\"00:00:00\")"},
    };
    for (const DefaultCase& c : cases)
        EXPECT_EQ(c.expected, defaultFor(c.xmlType, c.value)) << c.xmlType << " " << c.value;
}

TEST(BuiltinTypes, DefaultValuesThatAreNoLiteralOfTheTypeAreRefused)
{
    // The whole text has to be a value of the type, so 1e fails, as does a number with more text
    // behind it. Bounds are tried one step outside, with 2147483648 for int and 128 for byte. INF
    // is legal in a schema but refused here, and hour 24 passes only with zero minutes and
    // seconds.
    const DefaultCase cases[] = {
        {"long", "five", ""},
        {"unsignedLong", "-1", ""},
        {"int", "1; system(\"x\")", ""},
        {"int", "2147483648", ""},
        {"byte", "128", ""},
        {"unsignedInt", "-1", ""},
        {"boolean", "yes", ""},
        {"double", "1e", ""},
        {"double", "INF", ""},
        {"float", "0x", ""},
        {"base64Binary", "!!", ""},
        // A date and time, a field out of range, a short or loose form, a
        // zone beyond 14 hours, text after the value.
        {"date", "2024-01-02T00:00:00", ""},
        {"date", "2023-02-29", ""},
        {"date", "2024-1-2", ""},
        {"date", "2024-01-02+15:00", ""},
        {"time", "13:14", ""},
        {"time", "24:00:01", ""},
        {"dateTime", "2001-01-01T00:00:00Z\"", ""},
        {"dateTime", "2001-01-01", ""},
        {"time", "13:14:15.Z", ""},
        {"time", "13:14:15+01:60", ""},
        {"time", "13:14:15\"); x(\"", ""},
    };
    for (const DefaultCase& c : cases)
        EXPECT_THROW(defaultFor(c.xmlType, c.value), Kivo::SyntaxException) << c.xmlType << " " << c.value;
}

TEST(BuiltinTypes, DateTimeDefaultIsAnInitialiser)
{
    // Repeats the set-up of defaultFor because the class and constructor must be inspected after
    // the call.
    ClassInfo cls("Holder", "", "", "Holder.h", "");
    Constructor constr(cls, 0);
    const Variable var("_when", builtinTypeMap().get("dateTime"), Variable::ACC_PRIVATE, 0, 0, false, false);
    EXPECT_EQ("Kivo::Drovik::SchemaDateTimeValue(\"2001-01-01T00:00:00\")",
              builtinTypeMap().defaultValue(cls, constr, var, "2001-01-01T00:00:00"));
    // The returned expression carries the whole value: no statement goes into the constructor body
    // and no include into the source file.
    EXPECT_TRUE(constr.code().empty());
    EXPECT_TRUE(cls.sourceIncludes().empty());
}
