#ifndef KIVO_XSD_CODEGEN_UTILITY_H
#define KIVO_XSD_CODEGEN_UTILITY_H

#include <string>

namespace Kivo
{
namespace XSD
{
namespace CodeGen
{

// How XML names become C++ names, and how text from a document is made safe
// to stand in generated code. Every name returned is a valid C++
// identifier: never empty, never a keyword, never starting with a digit.
class Utility
{
public:
    // One leading "#" dropped; every character but an ASCII letter or digit
    // (each byte of a non-ASCII character too) becomes "_"; "_" for a name
    // that leaves nothing.
    static std::string cleanName(const std::string& name);
    // Upper-case first letter, a final "Type" dropped (OrderType: Order).
    static std::string className(const std::string& xmlName);
    // Lower-case first letter; keywords get a "_" appended (class_).
    static std::string varName(const std::string& xmlName);
    // "_" + the name with a lower-case first letter (_orderId).
    static std::string memberName(const std::string& xmlName);
    // The member name without its "_" (keywords get a "_" appended).
    static std::string paramName(const std::string& member);
    static std::string getterName(const std::string& member);
    static std::string setterName(const std::string& member);

    static bool isKeyword(const std::string& name);
    // The XML Schema namespace or the XML namespace.
    static bool isBuiltinNamespace(const std::string& ns);

    // The text as a C++ string literal, and as the value of a "//@"
    // annotation, as every generator writes them (CodeGeneration::Utility).
    static std::string stringLiteral(const std::string& text);
    static std::string annotationValue(const std::string& text);

    static const std::string XSD_NAMESPACE;
    static const std::string XML_NAMESPACE;

private:
    // Prefixes "_" when the name starts with a digit.
    static std::string noLeadingDigit(const std::string& name);
};

} // namespace CodeGen
} // namespace XSD
} // namespace Kivo

#endif
