/*
 * Reads line and block comments whole, delimiters included, and tells documentation comments from
 * others by the third character.
 */
#include "kivo/cppparser/cpptoken.h"

namespace Kivo
{
namespace CppParser
{

CommentToken::CommentToken() = default;

CommentToken::~CommentToken() = default;

bool CommentToken::start(char c, std::istream& istr)
{
    _value = c;
    if (c != '/')
        return false;
    const int next = istr.peek();
    return next == '/' || next == '*';
}

void CommentToken::finish(std::istream& istr)
{
    using Traits = std::char_traits<char>;
    if (istr.peek() == '/')
    {
        // The line break is only peeked at and stays in the stream.
        for (int c = istr.peek(); c != Traits::eof() && c != '\n' && c != '\r'; c = istr.peek())
            take(istr);
        return;
    }
    take(istr);
    // An unterminated block comment ends with the input.
    for (int c = istr.get(); c != Traits::eof(); c = istr.get())
    {
        _value += static_cast<char>(c);
        if (c == '*' && istr.peek() == '/')
        {
            take(istr);
            return;
        }
    }
}

Token::Class CommentToken::tokenClass() const
{
    return _value.size() > 2 && _value[2] == '/' ? SPECIAL_COMMENT : COMMENT;
}

std::string CommentToken::asString() const
{
    const std::string::size_type skip = tokenClass() == SPECIAL_COMMENT ? 3 : 2;
    return _value.size() > skip ? _value.substr(skip) : std::string();
}

} // namespace CppParser
} // namespace Kivo
