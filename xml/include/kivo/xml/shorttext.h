#ifndef KIVO_XML_SHORTTEXT_H
#define KIVO_XML_SHORTTEXT_H

#include "kivo/xml/xmlstring.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace Kivo
{
namespace XML
{

// Whether the n characters at a and b are the same. For the parser and the
// writer, whose names and prefixes are mostly short: up to 16 characters
// are compared here in a few words rather than by a library call.
inline bool sameShortText(const XMLChar* a, const XMLChar* b, std::size_t n)
{
    auto word8 = [](const XMLChar* p)
    {
        std::uint64_t w;
        std::memcpy(&w, p, 8);
        return w;
    };
    auto word4 = [](const XMLChar* p)
    {
        std::uint32_t w;
        std::memcpy(&w, p, 4);
        return w;
    };
    if (n > 16)
        return std::memcmp(a, b, n) == 0;
    if (n >= 8)
        return word8(a) == word8(b) && word8(a + n - 8) == word8(b + n - 8);
    if (n >= 4)
        return word4(a) == word4(b) && word4(a + n - 4) == word4(b + n - 4);
    if (n == 0)
        return true;
    // One to three characters: the first, the middle and the last are all
    // of them, compared without a branch per character.
    return (a[0] == b[0]) & (a[n / 2] == b[n / 2]) & (a[n - 1] == b[n - 1]);
}

// Copies the n characters at src to dst, which do not overlap: up to 16
// characters in a few words rather than by a library call.
inline void copyShortText(XMLChar* dst, const XMLChar* src, std::size_t n)
{
    auto copy = [dst, src](std::size_t at, auto word)
    {
        std::memcpy(&word, src + at, sizeof(word));
        std::memcpy(dst + at, &word, sizeof(word));
    };
    if (n > 16)
    {
        std::memcpy(dst, src, n);
    }
    else if (n >= 8)
    {
        copy(0, std::uint64_t());
        copy(n - 8, std::uint64_t());
    }
    else if (n >= 4)
    {
        copy(0, std::uint32_t());
        copy(n - 4, std::uint32_t());
    }
    else if (n > 0)
    {
        // One to three characters: the first, the middle and the last.
        dst[0] = src[0];
        dst[n / 2] = src[n / 2];
        dst[n - 1] = src[n - 1];
    }
}

// str = the n characters at p, which do not lie in str. Where they fit in
// what str holds they are written over it and the rest cut off, inline;
// longer text goes through the library.
inline void assignShortText(XMLString& str, const XMLChar* p, std::size_t n)
{
    if (n <= str.size())
    {
        copyShortText(&str[0], p, n);
        str.erase(n);
    }
    else
    {
        str.assign(p, n);
    }
}

} // namespace XML
} // namespace Kivo

#endif
