#ifndef KIVO_SAMPLES_ESCAPE_H
#define KIVO_SAMPLES_ESCAPE_H

#include "kivo/peertext.h"

#include <string>

namespace Kivo
{
namespace Samples
{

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
