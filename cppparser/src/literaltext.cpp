/*
 * Reads quoted literals from a stream and turns their text into contents; both functions treat a
 * backslash as shielding the character after it.
 */
#include "literaltext.h"

namespace Kivo
{
namespace CppParser
{

bool readQuoted(std::istream& istr, char quote, std::string& text)
{
    using Traits = std::char_traits<char>;
    for (;;)
    {
        int c = istr.peek();
        if (c == Traits::eof() || c == quote || c == '\n' || c == '\r')
            break;
        text += static_cast<char>(istr.get());
        if (c == '\\')
        {
            // Read without looking at what it is, so an escaped quote does not end the literal.
            c = istr.get();
            if (c == Traits::eof())
                break;
            text += static_cast<char>(c);
        }
    }
    if (istr.peek() != quote)
        return false;
    text += static_cast<char>(istr.get());
    return true;
}

std::string unquote(const std::string& text)
{
    std::string result;
    for (std::string::size_type i = 1; i < text.size(); ++i)
    {
        const char c = text[i];
        if (c == text[0])
            break;
        // Escapes are not translated: the text "a\"b" gives a"b, and \n gives the letter n.
        if (c == '\\')
        {
            if (++i == text.size())
                break;
        }
        result += text[i];
    }
    return result;
}

} // namespace CppParser
} // namespace Kivo
