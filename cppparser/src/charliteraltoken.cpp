/*
 * Reads a character literal up to its closing quote, keeping the quotes in the text until asChar()
 * removes them.
 */
#include "kivo/cppparser/cpptoken.h"

#include "kivo/exception.h"
#include "literaltext.h"

namespace Kivo
{
namespace CppParser
{

CharLiteralToken::CharLiteralToken() = default;

CharLiteralToken::~CharLiteralToken() = default;

bool CharLiteralToken::start(char c, std::istream&)
{
    _value = c;
    return c == '\'';
}

void CharLiteralToken::finish(std::istream& istr)
{
    if (!readQuoted(istr, '\'', _value))
        throw SyntaxException("Unterminated character literal");
}

Token::Class CharLiteralToken::tokenClass() const
{
    return CHAR_LITERAL;
}

char CharLiteralToken::asChar() const
{
    const std::string chars = unquote(_value);
    // When several characters remain the last one counts, so 'ab' gives b; when none remain the
    // result is the zero character.
    return chars.empty() ? '\0' : chars.back();
}

} // namespace CppParser
} // namespace Kivo
