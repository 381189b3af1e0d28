#ifndef KIVO_SAMPLES_ESCAPE_H
#define KIVO_SAMPLES_ESCAPE_H

#include <cstdio>
#include <string>

namespace Kivo
{
namespace Samples
{

// Text received from the network, made safe for a terminal or a log:
// control characters become \xNN, everything else stays.
inline std::string escapeControls(const std::string& text)
{
    std::string escaped;
    for (char c : text)
    {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f)
        {
            char hex[8];
            std::snprintf(hex, sizeof(hex), "\\x%02x", byte);
            escaped += hex;
        }
        else
            escaped += c;
    }
    return escaped;
}

// Text for an XML or HTML document, as element content or attribute value:
// the markup characters become entity references, everything else stays.
inline std::string escapeMarkup(const std::string& text)
{
    std::string result;
    result.reserve(text.size());
    for (char c : text)
    {
        switch (c)
        {
        case '<':
            result += "&lt;";
            break;
        case '>':
            result += "&gt;";
            break;
        case '&':
            result += "&amp;";
            break;
        case '"':
            result += "&quot;";
            break;
        case '\'':
            result += "&apos;";
            break;
        default:
            result += c;
        }
    }
    return result;
}

} // namespace Samples
} // namespace Kivo

#endif
