#ifndef KIVO_DNSSD_BACKEND_REPLYTEXT_H
#define KIVO_DNSSD_BACKEND_REPLYTEXT_H

#include <string>

namespace Kivo
{
namespace DNSSD
{
namespace Bonjour
{

// A text from a client library reply; a null pointer, which a library may
// pass for a missing name, reads as the empty text.
inline std::string replyText(const char* text)
{
    return text ? std::string(text) : std::string();
}

// An optional text for the client library: null when it is empty, so that
// the library applies its default.
inline const char* optionalText(const std::string& text)
{
    return text.empty() ? nullptr : text.c_str();
}

} // namespace Bonjour
} // namespace DNSSD
} // namespace Kivo

#endif
