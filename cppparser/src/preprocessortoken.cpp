/*
 * Reads a whole preprocessor directive as one token: start() claims the '#', and finish() then
 * appends the rest of the logical line, leaving the line end that closes it in the stream.
 */
#include "kivo/cppparser/cpptoken.h"

namespace Kivo
{
namespace CppParser
{

PreprocessorToken::PreprocessorToken() = default;

PreprocessorToken::~PreprocessorToken() = default;

bool PreprocessorToken::start(char c, std::istream&)
{
    _value = c;
    return c == '#';
}

// A backslash right before a line end (LF, CR or CR LF) joins the next line.
void PreprocessorToken::finish(std::istream& istr)
{
    using Traits = std::char_traits<char>;
    for (int c = istr.peek(); c != Traits::eof() && c != '\n' && c != '\r'; c = istr.peek())
    {
        istr.get();
        if (c != '\\')
        {
            _value += static_cast<char>(c);
            continue;
        }
        const int next = istr.peek();
        if (next == '\r')
        {
            istr.get();
            // CR LF counts as one line end, so the LF has to go too; left behind, it would end the
            // directive at the next peek().
            if (istr.peek() == '\n')
                istr.get();
        }
        else if (next == '\n')
        {
            istr.get();
        }
        else
        {
            _value += '\\';
            take(istr);
        }
    }
}

Token::Class PreprocessorToken::tokenClass() const
{
    return PREPROCESSOR;
}

} // namespace CppParser
} // namespace Kivo
