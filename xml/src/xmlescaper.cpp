// The checks of characters and UTF-8 that the XML writer's escaper and its
// other parts refuse text by.

#include "xmlescaper.h"

namespace Kivo
{
namespace XML
{
namespace Escaper
{

int sequenceLength(const unsigned char* p, const unsigned char* end, bool& allowed)
{
    allowed = true;
    unsigned char lead = p[0];
    int length;
    unsigned char low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF)
        length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF)
    {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0;
        else if (lead == 0xED)
            high = 0x9F;
    }
    else if (lead >= 0xF0 && lead <= 0xF4)
    {
        length = 4;
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F;
    }
    else
        return 0;
    if (end - p < length)
        return 0;
    if (p[1] < low || p[1] > high)
        return 0;
    for (int i = 2; i < length; ++i)
    {
        if (p[i] < 0x80 || p[i] > 0xBF)
            return 0;
    }
    if (lead == 0xEF && p[1] == 0xBF && (p[2] == 0xBE || p[2] == 0xBF))
        allowed = false;
    return length;
}

void checkCharacters(const char* begin, const char* end, bool charsOnly)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(begin);
    const unsigned char* e = reinterpret_cast<const unsigned char*>(end);
    while (p < e)
    {
        // Runs of ASCII are fine UTF-8, and with charsOnly fine characters
        // when none is a control character: eight bytes at a time.
        auto clean = [charsOnly](const unsigned char* at)
        {
            std::uint64_t word;
            std::memcpy(&word, at, 8);
            std::uint64_t look = word;
            // The high bit of some byte is set here when a byte is below
            // 0x20 (and maybe in bytes after it, which look anyway).
            if (charsOnly)
                look |= (word - 0x2020202020202020ULL) & ~word;
            return (look & 0x8080808080808080ULL) == 0;
        };
        while (e - p >= 8 && clean(p))
            p += 8;
        // The last few as the end of the eight before the end, when the
        // text has that many.
        if (p < e && e - p < 8 && e - reinterpret_cast<const unsigned char*>(begin) >= 8 && clean(e - 8))
            p = e;
        if (p == e)
            break;
        unsigned char c = *p;
        if (c < 0x80)
        {
            if (charsOnly && c < 0x20 && c != '\t' && c != '\n' && c != '\r')
                throw XMLException(MSG_INVALID_CHARACTER);
            ++p;
        }
        else
        {
            bool allowed;
            int length = sequenceLength(p, e, allowed);
            if (length == 0)
                throw XMLException(MSG_INVALID_UTF8);
            if (charsOnly && !allowed)
                throw XMLException(MSG_INVALID_CHARACTER);
            p += length;
        }
    }
}

void checkCharacters(const XMLString& str, bool charsOnly)
{
    checkCharacters(str.data(), str.data() + str.size(), charsOnly);
}

} // namespace Escaper
} // namespace XML
} // namespace Kivo
