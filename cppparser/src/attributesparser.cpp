/*
 * Reads an annotation by recursive descent with one token of lookahead and stores flat, dotted
 * names in the attributes. Each parse method receives the current token and returns the first one
 * it did not consume. Braces recurse through parseComplexAttribute(), which extends the prefix in
 * _id that setAttribute() puts before each name. Attributes are stored as they are read, so those
 * before a syntax error have already been set when the exception leaves parse().
 */
#include "kivo/cppparser/attributesparser.h"

#include "kivo/bugcheck.h"
#include "kivo/cppparser/cpptoken.h"
#include "kivo/exception.h"

namespace Kivo
{
namespace CppParser
{

AttributesParser::AttributesParser(Attributes& attrs, std::istream& istr) : _attrs(attrs), _tokenizer(istr) {}

AttributesParser::~AttributesParser() = default;

void AttributesParser::parse()
{
    const Token* pNext = next();
    if (!isEOF(pNext))
        pNext = parseAttributes(pNext);
    if (!isEOF(pNext))
        throw SyntaxException("extra tokens found in attribute declaration");
}

const Token* AttributesParser::parseAttributes(const Token* pNext)
{
    for (;;)
    {
        pNext = parseAttribute(pNext);
        // Commas are optional: "a=1, b=2" and "a=1 b=2" give the same result. After a comma
        // another attribute must follow, so a trailing one ends in "identifier expected".
        if (isOperator(pNext, OperatorToken::OP_COMMA))
            pNext = next();
        else if (!isIdentifier(pNext))
            return pNext;
    }
}

const Token* AttributesParser::parseAttribute(const Token* pNext)
{
    std::string name;
    std::string value;
    pNext = parseIdentifier(pNext, name);
    if (isOperator(pNext, OperatorToken::OP_ASSIGN))
    {
        pNext = next();
        if (isOperator(pNext, OperatorToken::OP_OPENBRACE))
        {
            pNext = parseComplexAttribute(pNext, name);
        }
        else if (isIdentifier(pNext) || isLiteral(pNext))
        {
            value = pNext->asString();
            pNext = next();
        }
        else
        {
            throw SyntaxException("bad attribute declaration");
        }
    }
    // A name without '=' is stored with an empty value. So is the name before a brace: "a={b=1}"
    // sets a.b to "1" and then a to "".
    setAttribute(name, value);
    return pNext;
}

const Token* AttributesParser::parseComplexAttribute(const Token* pNext, const std::string& name)
{
    KIVO_ASSERT(isOperator(pNext, OperatorToken::OP_OPENBRACE));
    pNext = next();
    // Each brace level is a recursion: bounded, so that a hostile annotation
    // ends with an error instead of overflowing the stack.
    if (_depth >= MAX_NESTING)
        throw SyntaxException("attribute braces nested too deeply");
    const std::string outer = _id;
    // With _id "a", the group "b={c=1}" makes the prefix "a.b", and c is stored as "a.b.c".
    _id = outer.empty() ? name : outer + "." + name;
    ++_depth;
    try
    {
        pNext = parseAttributes(pNext);
    }
    catch (...)
    {
        // Prefix and depth are put back on failure too, so that they match the enclosing level
        // again.
        _id = outer;
        --_depth;
        throw;
    }
    _id = outer;
    --_depth;
    if (!isOperator(pNext, OperatorToken::OP_CLOSEBRACE))
        throw SyntaxException("bad attribute declaration");
    return next();
}

const Token* AttributesParser::parseIdentifier(const Token* pNext, std::string& name)
{
    if (!isIdentifier(pNext))
        throw SyntaxException("identifier expected");
    name += pNext->asString();
    pNext = next();
    // A dotted name is joined into one, so "a.b=1" stores the same entry as the b inside
    // "a={b=1}", but adds none for a itself.
    while (isOperator(pNext, OperatorToken::OP_PERIOD))
    {
        name += '.';
        pNext = next();
        if (!isIdentifier(pNext))
            throw SyntaxException("identifier expected");
        name += pNext->asString();
        pNext = next();
    }
    return pNext;
}

void AttributesParser::setAttribute(const std::string& name, const std::string& value)
{
    _attrs.set(_id.empty() ? name : _id + "." + name, value);
}

const Token* AttributesParser::next()
{
    return _tokenizer.next();
}

bool AttributesParser::isIdentifier(const Token* pToken)
{
    // Keywords are accepted as well, so words such as "class" or "default" can serve as attribute
    // names and values.
    return pToken->tokenClass() == Token::IDENTIFIER || pToken->tokenClass() == Token::KEYWORD;
}

bool AttributesParser::isOperator(const Token* pToken, int op)
{
    return pToken->tokenClass() == Token::OPERATOR && pToken->asInteger() == op;
}

bool AttributesParser::isLiteral(const Token* pToken)
{
    return pToken->tokenClass() == Token::STRING_LITERAL || pToken->tokenClass() == Token::INTEGER_LITERAL;
}

bool AttributesParser::isEOF(const Token* pToken)
{
    return pToken->tokenClass() == Token::EOF_TOKEN;
}

} // namespace CppParser
} // namespace Kivo
