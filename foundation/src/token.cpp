/*
 * Provides the basic token types of a stream tokenizer. start decides from one character whether a
 * token begins and stores it, then finish takes the rest from the stream; the base class accepts
 * nothing and converts the stored text on request.
 */
#include "kivo/token.h"

#include "kivo/ascii.h"
#include "kivo/numberparser.h"

namespace Kivo
{

Token::Token() = default;

Token::~Token() = default;

bool Token::start(char c, std::istream& /*istr*/)
{
    // The character is kept even though the answer is false, so InvalidToken, which inherits this,
    // can still show it.
    _value = c;
    return false;
}

void Token::finish(std::istream& /*istr*/) {}

Token::Class Token::tokenClass() const
{
    return INVALID_TOKEN;
}

std::string Token::asString() const
{
    return _value;
}

int Token::asInteger() const
{
    return NumberParser::parse(_value);
}

double Token::asFloat() const
{
    return NumberParser::parseFloat(_value);
}

char Token::asChar() const
{
    return _value.empty() ? 0 : _value[0];
}

WhitespaceToken::WhitespaceToken() = default;

WhitespaceToken::~WhitespaceToken() = default;

bool WhitespaceToken::start(char c, std::istream& /*istr*/)
{
    if (!Ascii::isSpace(c))
        return false;
    _value = c;
    return true;
}

void WhitespaceToken::finish(std::istream& istr)
{
    // peek leaves the first character that is not a space in the stream for the next token.
    while (Ascii::isSpace(istr.peek()))
        _value += static_cast<char>(istr.get());
}

Token::Class WhitespaceToken::tokenClass() const
{
    return WHITESPACE;
}

EOFToken::EOFToken() = default;

EOFToken::~EOFToken() = default;

Token::Class EOFToken::tokenClass() const
{
    return EOF_TOKEN;
}

InvalidToken::InvalidToken() = default;

InvalidToken::~InvalidToken() = default;

Token::Class InvalidToken::tokenClass() const
{
    return INVALID_TOKEN;
}

} // namespace Kivo
