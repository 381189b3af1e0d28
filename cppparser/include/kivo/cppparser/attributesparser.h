#ifndef KIVO_CPPPARSER_ATTRIBUTESPARSER_H
#define KIVO_CPPPARSER_ATTRIBUTESPARSER_H

#include "kivo/cppparser/attributes.h"
#include "kivo/cppparser/tokenizer.h"

#include <istream>
#include <string>

namespace Kivo
{
class Token;

namespace CppParser
{

// Parses the text of "//@" annotations into an attribute map:
//   attributes: attribute ([","] attribute)*
//   attribute:  name ["=" (value | "{" attributes "}")]
//   name:       identifier ("." identifier)*
//   value:      identifier, keyword, string literal or integer literal
// Attributes inside the braces of n are stored as n.name; a flag without
// value and a braced attribute itself store the empty string. Failures throw
// SyntaxException; entries stored before stay in the map.
class AttributesParser
{
public:
    AttributesParser(Attributes& attrs, std::istream& istr);
    ~AttributesParser();

    // Brace levels nested deeper than this are refused.
    static constexpr int MAX_NESTING = 64;

    AttributesParser(const AttributesParser&) = delete;
    AttributesParser& operator=(const AttributesParser&) = delete;

    void parse();

private:
    const Token* parseAttributes(const Token* pNext);
    const Token* parseAttribute(const Token* pNext);
    const Token* parseComplexAttribute(const Token* pNext, const std::string& name);
    const Token* parseIdentifier(const Token* pNext, std::string& name);
    void setAttribute(const std::string& name, const std::string& value);
    const Token* next();

    static bool isIdentifier(const Token* pToken);
    static bool isOperator(const Token* pToken, int op);
    static bool isLiteral(const Token* pToken);
    static bool isEOF(const Token* pToken);

    Attributes& _attrs;
    Tokenizer _tokenizer;
    std::string _id;
    int _depth = 0;
};

} // namespace CppParser
} // namespace Kivo

#endif
