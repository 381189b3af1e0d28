/*
 * Converts between code points and UTF-8 bytes. A table indexed by the first byte drives the
 * reading side: zero or more is the character itself, -1 is an invalid start, and -2 to -6 are the
 * negated length of the sequence. Decoding checks the whole sequence before it combines the bits.
 */
#include "kivo/utf8encoding.h"

namespace Kivo
{

namespace
{

const char* const utf8Names[] = {"UTF-8", "UTF8", nullptr};

// Built once from the ranges of first bytes: ASCII, continuation bytes,
// then the lead bytes of 2- to 6-byte forms, then 0xFE and 0xFF.
struct UTF8ByteMap
{
    TextEncoding::ByteMap map;
    UTF8ByteMap()
    {
        for (int i = 0; i < 256; ++i)
        {
            if (i < 0x80)
                map[i] = i;
            else if (i < 0xC0)
                map[i] = -1;
            else if (i < 0xE0)
                map[i] = -2;
            else if (i < 0xF0)
                map[i] = -3;
            else if (i < 0xF8)
                map[i] = -4;
            else if (i < 0xFC)
                map[i] = -5;
            else if (i < 0xFE)
                map[i] = -6;
            else
                map[i] = -1;
        }
    }
};

const UTF8ByteMap utf8CharMap;

} // namespace

UTF8Encoding::UTF8Encoding() = default;

UTF8Encoding::~UTF8Encoding() = default;

const char* UTF8Encoding::name() const
{
    return utf8Names[0];
}

bool UTF8Encoding::hasName(const std::string& encodingName) const
{
    return nameInList(encodingName, utf8Names);
}

const TextEncoding::ByteMap& UTF8Encoding::byteMap() const
{
    return utf8CharMap.map;
}

// Returns the length needed even when bytes is null or too short, and writes nothing then, so a
// caller can measure first. Surrogates are encoded as three bytes although decoding rejects them.
int UTF8Encoding::convert(int ch, unsigned char* bytes, int length) const
{
    int n;
    if (ch < 0)
        return 0;
    else if (ch <= 0x7F)
        n = 1;
    else if (ch <= 0x7FF)
        n = 2;
    else if (ch <= 0xFFFF)
        n = 3;
    else if (ch <= 0x10FFFF)
        n = 4;
    else
        return 0;
    if (bytes && length >= n)
    {
        if (n == 1)
        {
            bytes[0] = static_cast<unsigned char>(ch);
        }
        else
        {
            // Lead byte: n high bits set, then the top bits of ch; each
            // continuation byte carries six bits.
            static const unsigned char lead[] = {0, 0, 0xC0, 0xE0, 0xF0};
            // Filling from the back leaves the top bits for the lead byte: 0x20AC gives 0xAC, then
            // 0x82, then 0xE0 | 0x02 = 0xE2.
            for (int i = n - 1; i > 0; --i)
            {
                bytes[i] = static_cast<unsigned char>(0x80 | (ch & 0x3F));
                ch >>= 6;
            }
            bytes[0] = static_cast<unsigned char>(lead[n] | ch);
        }
    }
    return n;
}

int UTF8Encoding::convert(const unsigned char* bytes) const
{
    int n = utf8CharMap.map[*bytes];
    if (n >= 0)
        return n;
    // -1, and five- and six-byte forms, are never valid.
    if (n < -4 || n == -1 || !isValidSequence(bytes, -n))
        return -1;
    // The mask keeps the lead byte's payload: 0x1F for n = -2, 0x0F for -3, 0x07 for -4.
    int uc = *bytes & ((0x07 << (n + 4)) | 0x03);
    for (int i = 1; i < -n; ++i)
        uc = (uc << 6) | (bytes[i] & 0x3F);
    return uc;
}

int UTF8Encoding::convertPartial(const unsigned char* bytes, int length) const
{
    int n = utf8CharMap.map[*bytes];
    // The negative result tells the caller how many bytes the sequence needs in total: lead byte
    // 0xE2 with two bytes present returns -3.
    if (-n > length)
        return n;
    return convert(bytes);
}

int UTF8Encoding::sequenceSize(const unsigned char* bytes, int length) const
{
    if (length < 1)
        return -1;
    int n = utf8CharMap.map[*bytes];
    // An invalid first byte counts as one, so a scan can still advance.
    return n >= 0 ? 1 : -n;
}

// The length must be the one the first byte calls for; the checks run from the last byte back to
// the first.
bool UTF8Encoding::isValidSequence(const unsigned char* bytes, int length)
{
    if (!bytes || length < 1 || length > 4)
        return false;
    unsigned char a;
    const unsigned char* p = bytes + length;
    switch (length)
    {
    case 4:
        if ((a = *--p) < 0x80 || a > 0xBF)
            return false;
        [[fallthrough]];
    case 3:
        if ((a = *--p) < 0x80 || a > 0xBF)
            return false;
        [[fallthrough]];
    case 2:
        if ((a = *--p) > 0xBF)
            return false;
        // The second byte's range depends on the lead: 0xE0 0x80 would be overlong, 0xED 0xA0 a
        // surrogate, 0xF4 0x90 above U+10FFFF.
        switch (*bytes)
        {
        case 0xE0:
            if (a < 0xA0)
                return false;
            break;
        case 0xED:
            if (a > 0x9F)
                return false;
            break;
        case 0xF0:
            if (a < 0x90)
                return false;
            break;
        case 0xF4:
            if (a > 0x8F)
                return false;
            break;
        default:
            if (a < 0x80)
                return false;
        }
        [[fallthrough]];
    case 1:
        if (*bytes >= 0x80 && *bytes < 0xC2)
            return false;
    }
    return *bytes <= 0xF4;
}

} // namespace Kivo
