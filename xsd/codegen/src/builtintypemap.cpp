/*
 * Maps the names of XML Schema built-in types to C++ types and turns default values from a schema
 * into C++ expressions. A static table feeds the map through add when the shared instance is first
 * asked for, and get then looks types up by XML name. defaultValue works from the C++ type
 * instead: it picks a helper that parses the text and writes it back as a literal or constructor
 * call. Text that a helper rejects raises an exception during generation, so it does not end up in
 * the generated code.
 */
#include "kivo/xsd/codegen/builtintypemap.h"

#include "kivo/base64decoder.h"
#include "kivo/drovik/schematemporal.h"
#include "kivo/exception.h"
#include "kivo/numberformatter.h"
#include "kivo/numberparser.h"
#include "kivo/stringfunctions.h"
#include "kivo/xsd/codegen/utility.h"

#include <cmath>
#include <limits>
#include <sstream>

namespace Kivo
{
namespace XSD
{
namespace CodeGen
{

const std::string BuiltinTypeMap::TYPES_HEADER("kivo/types.h");
const std::string BuiltinTypeMap::DATETIME_HEADER("kivo/datetime.h");
const std::string BuiltinTypeMap::URI_HEADER("kivo/uri.h");
const std::string BuiltinTypeMap::VECTOR_HEADER("kivo/xsd/types/xsdvector.h");
const std::string BuiltinTypeMap::OPTIONAL_HEADER("kivo/optional.h");
const std::string BuiltinTypeMap::NULLABLE_HEADER("kivo/nullable.h");
const std::string BuiltinTypeMap::SHAREDPTR_HEADER("kivo/sharedptr.h");
const std::string BuiltinTypeMap::DATETIMEPARSER_HEADER("kivo/datetimeparser.h");
const std::string BuiltinTypeMap::DATETIMEFORMAT_HEADER("kivo/datetimeformat.h");
const std::string BuiltinTypeMap::SCHEMATEMPORAL_HEADER("kivo/drovik/schematemporal.h");

namespace
{

// One row of the table: C++ type, namespace, header, system header, vector,
// passed by value, default written as a literal.
struct Row
{
    const char* xmlName;
    const char* name;
    const char* cppNamespace;
    // Must not be null, because the map's constructor dereferences it; a type that needs no header
    // points to NO_HEADER.
    const std::string* pHeader;
    bool system;
    bool isVector;
    bool valueType;
    // Puts the type among the quoted ones. The later question is asked of the C++ type and not of
    // the XML name, so rows sharing a type share the answer.
    bool quoted;
};

const std::string STRING_HEADER("string");
const std::string VECTOR_STD_HEADER("vector");
const std::string NO_HEADER;

// Several XML names may lead to one C++ type, as integer and int both do to int. Code that has
// only the TypeInfo can no longer tell them apart.
const Row ROWS[] = {
    {"string", "string", "std", &STRING_HEADER, true, false, false, true},
    {"boolean", "bool", "", &NO_HEADER, true, false, true, false},
    {"decimal", "double", "", &NO_HEADER, true, false, true, false},
    {"float", "float", "", &NO_HEADER, true, false, true, false},
    {"double", "double", "", &NO_HEADER, true, false, true, false},
    {"duration", "string", "std", &STRING_HEADER, true, false, false, true},
    // Dates and times as written: any year, a zone only where there is one,
    // every fraction digit, which no DateTime holds.
    {"dateTime", "SchemaDateTimeValue", "Kivo::Drovik", &BuiltinTypeMap::SCHEMATEMPORAL_HEADER, false, false,
     false, true},
    {"time", "SchemaTimeValue", "Kivo::Drovik", &BuiltinTypeMap::SCHEMATEMPORAL_HEADER, false, false, false,
     true},
    {"date", "SchemaDateValue", "Kivo::Drovik", &BuiltinTypeMap::SCHEMATEMPORAL_HEADER, false, false, false,
     true},
    {"gYearMonth", "string", "std", &STRING_HEADER, true, false, false, true},
    {"gYear", "string", "std", &STRING_HEADER, true, false, true, false},
    {"gMonthDay", "string", "std", &STRING_HEADER, true, false, false, true},
    {"gDay", "string", "std", &STRING_HEADER, true, false, true, false},
    {"gMonth", "string", "std", &STRING_HEADER, true, false, true, false},
    {"hexBinary", "string", "std", &STRING_HEADER, true, false, false, true},
    {"base64Binary", "vector<char>", "std", &VECTOR_STD_HEADER, true, false, false, true},
    // A URI is kept as the text it arrived as: an empty query or fragment
    // and every character survive, which no parsed URI keeps.
    {"anyURI", "string", "std", &STRING_HEADER, true, false, false, true},
    {"anyType", "string", "std", &STRING_HEADER, true, false, false, true},
    {"anySimpleType", "string", "std", &STRING_HEADER, true, false, false, true},
    {"QName", "string", "std", &STRING_HEADER, true, false, false, true},
    {"NOTATION", "string", "std", &STRING_HEADER, true, false, false, true},
    {"normalizedString", "string", "std", &STRING_HEADER, true, false, false, true},
    {"integer", "int", "", &NO_HEADER, true, false, true, false},
    {"token", "string", "std", &STRING_HEADER, true, false, false, true},
    {"nonPositiveInteger", "Int32", "Kivo", &BuiltinTypeMap::TYPES_HEADER, false, false, true, false},
    {"long", "Int64", "Kivo", &BuiltinTypeMap::TYPES_HEADER, false, false, true, false},
    {"nonNegativeInteger", "UInt32", "Kivo", &BuiltinTypeMap::TYPES_HEADER, false, false, true, false},
    {"language", "string", "std", &STRING_HEADER, true, false, false, true},
    {"Name", "string", "std", &STRING_HEADER, true, false, false, true},
    {"NMTOKEN", "string", "std", &STRING_HEADER, true, false, false, true},
    {"negativeInteger", "Int32", "Kivo", &BuiltinTypeMap::TYPES_HEADER, false, false, true, false},
    {"int", "int", "", &NO_HEADER, true, false, true, false},
    {"unsignedLong", "UInt64", "Kivo", &BuiltinTypeMap::TYPES_HEADER, false, false, true, false},
    {"positiveInteger", "UInt32", "Kivo", &BuiltinTypeMap::TYPES_HEADER, false, false, true, false},
    {"NCName", "string", "std", &STRING_HEADER, true, false, false, true},
    {"NMTOKENS", "string", "std", &STRING_HEADER, true, true, false, true},
    {"short", "Int16", "Kivo", &BuiltinTypeMap::TYPES_HEADER, false, false, true, false},
    {"unsignedInt", "UInt32", "Kivo", &BuiltinTypeMap::TYPES_HEADER, false, false, true, false},
    {"ID", "string", "std", &STRING_HEADER, true, false, false, true},
    {"IDREF", "string", "std", &STRING_HEADER, true, false, false, true},
    {"ENTITY", "string", "std", &STRING_HEADER, true, false, false, true},
    {"byte", "Int8", "Kivo", &BuiltinTypeMap::TYPES_HEADER, false, false, true, false},
    {"unsignedShort", "UInt16", "Kivo", &BuiltinTypeMap::TYPES_HEADER, false, false, true, false},
    {"IDREFS", "string", "std", &STRING_HEADER, true, true, false, true},
    {"ENTITIES", "string", "std", &STRING_HEADER, true, true, false, true},
    {"unsignedByte", "UInt8", "Kivo", &BuiltinTypeMap::TYPES_HEADER, false, false, true, false},
};

// Integer types whose defaults are checked against their range and
// written as plain decimal numbers.
struct IntegerRange
{
    const char* name;
    Kivo::Int64 min;
    Kivo::Int64 max;
};

// The bounds are those of the C++ type, not of the schema type. Int64 and UInt64 have no row since
// defaultValue handles them earlier, and the largest UInt64 would not fit the max field.
const IntegerRange INTEGER_RANGES[] = {
    {"int", std::numeric_limits<int>::min(), std::numeric_limits<int>::max()},
    {"Int8", std::numeric_limits<Kivo::Int8>::min(), std::numeric_limits<Kivo::Int8>::max()},
    {"Int16", std::numeric_limits<Kivo::Int16>::min(), std::numeric_limits<Kivo::Int16>::max()},
    {"Int32", std::numeric_limits<Kivo::Int32>::min(), std::numeric_limits<Kivo::Int32>::max()},
    {"UInt8", 0, std::numeric_limits<Kivo::UInt8>::max()},
    {"UInt16", 0, std::numeric_limits<Kivo::UInt16>::max()},
    {"UInt32", 0, std::numeric_limits<Kivo::UInt32>::max()},
};

// Being noreturn lets value-returning helpers such as boolean end with a call to it. The message
// carries the qualified name, which for a type without a namespace reads like "::bool".
[[noreturn]] void invalidDefault(const TypeInfo& type, const std::string& value)
{
    throw Kivo::SyntaxException("Invalid default value for " + type.qualifiedName(), value);
}

std::string unsigned64(const TypeInfo& type, const std::string& text)
{
    // The number parser would take a minus sign and wrap the value round.
    if (text.empty() || text[0] == '-')
        invalidDefault(type, text);
    const Kivo::UInt64 v = Kivo::NumberParser::parseUnsigned64(text);
    // A value that fits 32 bits needs no splitting: 5 becomes 5u.
    if ((v >> 32) == 0)
        return Kivo::NumberFormatter::format(v) + "u";
    // Larger values are put together from two 32-bit halves, so that no 64-bit literal is needed:
    // 4294967301 has the halves 1 and 5 and becomes (((Kivo::UInt64)1u) << 32) + 5u. The cast has
    // to come before the shift, as a 32-bit operand cannot be shifted by 32.
    return "(((Kivo::UInt64)" + Kivo::NumberFormatter::format(v >> 32) + "u) << 32) + " +
           Kivo::NumberFormatter::format(v & 0xFFFFFFFFull) + "u";
}

std::string signed64(const std::string& text)
{
    const Kivo::Int64 v = Kivo::NumberParser::parse64(text);
    // The upper half keeps the sign, so a negative value never has a high of 0 and takes the split
    // form below, even when it is small.
    const Kivo::Int64 high = v >> 32;
    if (high == 0)
        return Kivo::NumberFormatter::format(v);
    // Masking the unsigned copy leaves just the lower 32 bits. For -1 the halves are -1 and
    // 4294967295, and -1 * 4294967296 + 4294967295 gives -1 again.
    const Kivo::UInt64 low = static_cast<Kivo::UInt64>(v) & 0xFFFFFFFFull;
    return "(((Kivo::Int64)" + Kivo::NumberFormatter::format(high) + ") << 32) + " +
           Kivo::NumberFormatter::format(low) + "u";
}

std::string floating(const TypeInfo& type, const std::string& text)
{
    double v = 0;
    // Infinities and NaN are refused even where the parser accepts them, since they have no C++
    // literal.
    if (!Kivo::NumberParser::tryParseFloat(text, v) || !std::isfinite(v))
        invalidDefault(type, text);
    std::string result = Kivo::NumberFormatter::format(v);
    // A literal without a point or exponent is an int: fine for both types.
    return result;
}

std::string boolean(const TypeInfo& type, const std::string& text)
{
    // Only the four spellings of xs:boolean pass, and case counts: "True" ends in invalidDefault.
    if (text == "true" || text == "1")
        return "true";
    if (text == "false" || text == "0")
        return "false";
    invalidDefault(type, text);
}

// base64Binary defaults are the decoded octets, as a list of char literals.
std::string octets(const TypeInfo& type, const std::string& text)
{
    std::istringstream source(text);
    Kivo::Base64Decoder decoder(source);
    std::string bytes;
    char c;
    // get fails at the end of the data and on malformed input alike, so the stream state has to be
    // examined after the loop.
    while (decoder.get(c))
        bytes += c;
    // Anything but a plain end of data means the text was not decoded completely, and a shortened
    // octet list must not be generated.
    if (!decoder.eof() || decoder.bad())
        invalidDefault(type, text);
    // For example, AP8= decodes to the octets 0 and 255 and gives std::vector<char>{'\x00',
    // '\xff'}. Char literals are used because a plain 255 in braces would be a narrowing error
    // where char is signed.
    std::string result("std::vector<char>{");
    static const char HEX[] = "0123456789abcdef";
    for (std::string::size_type i = 0; i < bytes.size(); ++i)
    {
        // Where char is signed, an octet above 127 would be negative and index outside HEX; the
        // cast keeps both nibbles within 0 to 15.
        const unsigned char b = static_cast<unsigned char>(bytes[i]);
        if (i > 0)
            result += ", ";
        result += "'\\x";
        result += HEX[b >> 4];
        result += HEX[b & 15];
        result += "'";
    }
    result += "}";
    return result;
}

// An xs:dateTime, xs:date or xs:time default, read as the member's
// serializer reads a peer's text, and written as the value's own text: the
// generated constructor never meets a bad value.
template <class T> std::string temporal(const TypeInfo& type, const std::string& text)
{
    T value;
    if (!T::tryParse(text, value))
        invalidDefault(type, text);
    // The expression names the type through the TypeInfo while the check above used T, so the
    // caller must pair the two correctly.
    return type.qualifiedName() + "(" + Utility::stringLiteral(value.toString()) + ")";
}

} // namespace

// Reads the header strings and Utility::XSD_NAMESPACE, so those statics must be initialised before
// the first map is built.
BuiltinTypeMap::BuiltinTypeMap()
{
    for (const Row& row : ROWS)
    {
        add(row.xmlName,
            TypeInfo(row.name, row.cppNamespace, Utility::XSD_NAMESPACE, *row.pHeader, row.system,
                     row.isVector, row.valueType),
            row.quoted);
    }
}

// Built on the first call and shared by every caller, so a type added through the returned
// reference is visible to all of them.
BuiltinTypeMap& builtinTypeMap()
{
    static BuiltinTypeMap map;
    return map;
}

// Registers the type under its XML name and as a C++ type. TypeInfo compares by name and C++
// namespace alone, so types differing only in header or value passing count as equal.
void BuiltinTypeMap::add(const std::string& xmlTypeName, const TypeInfo& type, bool quoted)
{
    _types.insert(Types::value_type(xmlTypeName, type));
    _allTypes.insert(type);
    if (quoted)
        _quotedTypes.insert(type);
}

// Throws NotFoundException with the XML name when there is no such type. The reference points into
// the map, so it must not outlive it.
const TypeInfo& BuiltinTypeMap::get(const std::string& xmlTypeName) const
{
    Types::const_iterator it = _types.find(xmlTypeName);
    if (it == _types.end())
        throw Kivo::NotFoundException(xmlTypeName);
    return it->second;
}

// Gives back an expression for the constructor to use and leaves the class and constructor
// untouched. The checks run from special types to general ones, and their order matters because
// some special types are also marked as quoted.
std::string BuiltinTypeMap::defaultValue(ClassInfo&, Constructor&, const Variable& var,
                                         const std::string& value) const
{
    const TypeInfo& type = var.type();
    const std::string& name = type.name();
    // Numbers and booleans in a document may carry white space around them.
    const std::string text = Kivo::trim(value);
    if (name == "UInt64")
        return unsigned64(type, text);
    if (name == "Int64")
        return signed64(text);
    // These types are quoted as well and have to be caught before the string case. They receive
    // the untrimmed value, which leaves white space to their own parser.
    if (type.cppNamespace() == "Kivo::Drovik")
    {
        if (name == "SchemaDateTimeValue")
            return temporal<Kivo::Drovik::SchemaDateTimeValue>(type, value);
        if (name == "SchemaDateValue")
            return temporal<Kivo::Drovik::SchemaDateValue>(type, value);
        if (name == "SchemaTimeValue")
            return temporal<Kivo::Drovik::SchemaTimeValue>(type, value);
    }
    for (const IntegerRange& range : INTEGER_RANGES)
    {
        // The namespace is compared too, so that a type of the same name from elsewhere is not
        // taken for one of these integers.
        if (name == range.name && type.cppNamespace() == (name == "int" ? "" : "Kivo"))
        {
            Kivo::Int64 v = 0;
            // A UInt8 default of 256 exceeds 255 and is refused, as is text that is no number.
            if (!Kivo::NumberParser::tryParse64(text, v) || v < range.min || v > range.max)
                invalidDefault(type, value);
            // Writing the parsed number instead of the original text drops leading zeros, which
            // C++ would read as an octal literal.
            return Kivo::NumberFormatter::format(v);
        }
    }
    if (name == "bool")
        return boolean(type, text);
    if (name == "float" || name == "double")
        return floating(type, text);
    // Has to come before the quoted check: the base64Binary row is marked quoted, and its encoded
    // text would otherwise be written as a string.
    if (name == "vector<char>")
        return octets(type, text);
    // Strings use the untrimmed value, since white space may be part of the default.
    if (isQuoted(type))
        return Utility::stringLiteral(value);
    // Other types have no literal form; the caller does not ask for them.
    return value;
}

} // namespace CodeGen
} // namespace XSD
} // namespace Kivo
