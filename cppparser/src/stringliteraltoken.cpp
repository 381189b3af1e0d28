/*
 * Reads a string literal, which start() recognises by its opening quote; finish() passes the
 * stored value on to readQuoted() and turns a failure into a SyntaxException, and asString() works
 * the unquoted text out anew on each call.
 */
#include "kivo/cppparser/cpptoken.h"

#include "kivo/exception.h"
#include "literaltext.h"

namespace Kivo
{
namespace CppParser
{

StringLiteralToken::StringLiteralToken() = default;

StringLiteralToken::~StringLiteralToken() = default;

bool StringLiteralToken::start(char c, std::istream&)
{
    _value = c;
    return c == '"';
}

void StringLiteralToken::finish(std::istream& istr)
{
    if (!readQuoted(istr, '"', _value))
        throw SyntaxException("Unterminated string literal");
}

Token::Class StringLiteralToken::tokenClass() const
{
    return STRING_LITERAL;
}

std::string StringLiteralToken::asString() const
{
    return unquote(_value);
}

} // namespace CppParser
} // namespace Kivo
