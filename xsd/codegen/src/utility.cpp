/*
 * Turns XML names into C++ identifiers. cleanName replaces the characters C++ does not allow, and
 * the functions for classes, variables, members, parameters and accessors build on it, each adding
 * its own rules for case, leading digits and keywords. A member name is the common start for the
 * last two: paramName, getterName and setterName take "_item" and give "item", "getItem" and
 * "setItem".
 */
#include "kivo/xsd/codegen/utility.h"

#include "kivo/ascii.h"
#include "kivo/bugcheck.h"
#include "kivo/codegeneration/utility.h"
#include "kivo/cppparser/cpptoken.h"

#include <algorithm>
#include <iterator>

namespace Kivo
{
namespace XSD
{
namespace CodeGen
{

const std::string Utility::XSD_NAMESPACE("http://www.w3.org/2001/XMLSchema");
const std::string Utility::XML_NAMESPACE("http://www.w3.org/XML/1998/namespace");

namespace
{

// Compares ranges rather than calling the C library, so the result does not depend on the locale
// and a negative char is harmless.
bool isAsciiAlnum(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

std::string withFirst(std::string name, int (*convert)(int))
{
    // The cast keeps bytes above 127 from reaching convert as negative numbers.
    if (!name.empty())
        name[0] = static_cast<char>(convert(static_cast<unsigned char>(name[0])));
    return name;
}

} // namespace

// A leading "#", which marks the name of an anonymous type, is dropped; each other byte that is no
// ASCII letter or digit becomes "_". So "a-b.c" gives "a_b_c", and "#" alone gives "_".
std::string Utility::cleanName(const std::string& name)
{
    std::string result;
    std::string::const_iterator it = name.begin();
    if (it != name.end() && *it == '#')
        ++it;
    for (; it != name.end(); ++it)
        result += isAsciiAlnum(*it) ? *it : '_';
    if (result.empty())
        result = "_";
    return result;
}

std::string Utility::noLeadingDigit(const std::string& name)
{
    if (!name.empty() && name[0] >= '0' && name[0] <= '9')
        return "_" + name;
    return name;
}

std::string Utility::className(const std::string& xsdName)
{
    KIVO_ASSERT(!xsdName.empty());
    std::string result = withFirst(cleanName(xsdName), Kivo::Ascii::toUpper);
    // "orderType" gives "Order"; the size test keeps a type named just "Type" from losing its
    // whole name.
    if (result.size() > 4 && result.find("Type") == result.size() - 4)
        result.erase(result.size() - 4);
    // Comes last, so that the underscore is not itself taken as the first letter: "2dType" gives
    // "_2d".
    return noLeadingDigit(result);
}

// "Item" gives "item", "class" gives "class_" and "1st" gives "_1st".
std::string Utility::varName(const std::string& xsdName)
{
    KIVO_ASSERT(!xsdName.empty());
    std::string result = noLeadingDigit(withFirst(cleanName(xsdName), Kivo::Ascii::toLower));
    if (isKeyword(result))
        result += "_";
    return result;
}

// The leading underscore already rules out keywords and leading digits, so neither is checked.
std::string Utility::memberName(const std::string& xsdName)
{
    KIVO_ASSERT(!xsdName.empty());
    return "_" + withFirst(cleanName(xsdName), Kivo::Ascii::toLower);
}

// Takes a member name, not an XML name. Removing the underscore can expose a keyword or a digit
// again, hence both checks: "_class" gives "class_" and "_1st" gives "_1st".
std::string Utility::paramName(const std::string& varName)
{
    KIVO_ASSERT(varName.size() > 1);
    KIVO_ASSERT(varName[0] == '_');
    std::string result = noLeadingDigit(varName.substr(1));
    if (isKeyword(result))
        result += "_";
    return result;
}

namespace
{

std::string accessorName(const std::string& prefix, const std::string& cppVarName)
{
    KIVO_ASSERT(!cppVarName.empty());
    // Only one underscore is removed, so names of members and plain variables give the same
    // accessor.
    const std::string cleanName = cppVarName[0] == '_' ? cppVarName.substr(1) : cppVarName;
    KIVO_ASSERT(!cleanName.empty());
    return prefix + withFirst(cleanName, Kivo::Ascii::toUpper);
}

} // namespace

std::string Utility::getterName(const std::string& cppVarName)
{
    return accessorName("get", cppVarName);
}

std::string Utility::setterName(const std::string& cppVarName)
{
    return accessorName("set", cppVarName);
}

bool Utility::isKeyword(const std::string& name)
{
    return Kivo::CppParser::IdentifierToken::isKeyword(name);
}

// GenerationRun passes over the schemas of these namespaces, for which no classes are generated.
bool Utility::isBuiltinNamespace(const std::string& ns)
{
    return ns == XSD_NAMESPACE || ns == XML_NAMESPACE;
}

std::string Utility::stringLiteral(const std::string& text)
{
    return CodeGeneration::Utility::stringLiteral(text);
}

std::string Utility::annotationValue(const std::string& text)
{
    return CodeGeneration::Utility::quoted(text);
}

} // namespace CodeGen
} // namespace XSD
} // namespace Kivo
