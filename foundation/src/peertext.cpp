/*
 * Makes text fit for one log line by escaping backslashes and control characters and cutting it
 * after maxBytes input bytes. The limit counts input, so the result can be longer.
 */
#include "kivo/peertext.h"

namespace Kivo
{

std::string peerTextForLog(const std::string& text, std::size_t maxBytes)
{
    static const char HEX[] = "0123456789abcdef";
    const std::size_t shown = text.size() < maxBytes ? text.size() : maxBytes;
    std::string result;
    result.reserve(shown + 16);
    for (std::size_t i = 0; i < shown; ++i)
    {
        // Unsigned, because a byte from 0x80 up could be negative as a plain char and pass for a
        // control character.
        const unsigned char c = static_cast<unsigned char>(text[i]);
        switch (c)
        {
        case '\\':
            result += "\\\\";
            break;
        case '\n':
            result += "\\n";
            break;
        case '\r':
            result += "\\r";
            break;
        case '\t':
            result += "\\t";
            break;
        default:
            if (c < 0x20 || c == 0x7F)
            {
                // Byte 0x1B becomes "\x1b": high half 1, low half 11.
                result += "\\x";
                result += HEX[c >> 4];
                result += HEX[c & 0x0F];
            }
            else
            {
                result += static_cast<char>(c);
            }
        }
    }
    if (shown < text.size())
        result += "...[" + std::to_string(text.size()) + " bytes]";
    return result;
}

} // namespace Kivo
