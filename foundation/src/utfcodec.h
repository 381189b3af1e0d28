#ifndef KIVO_UTFCODEC_H
#define KIVO_UTFCODEC_H

// Inline UTF-8 and UTF-16 coding for the converters' bulk paths. The
// decoders accept only complete, valid sequences and leave everything else
// to the encodings' own code, so the bulk paths never change what a
// conversion produces for bad input.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace Kivo::UTF
{

// The number of bytes before the first non-ASCII byte at or after p.
inline std::size_t asciiRun(const unsigned char* p, const unsigned char* end)
{
    const unsigned char* start = p;
    while (end - p >= 8)
    {
        std::uint64_t word;
        std::memcpy(&word, p, sizeof(word));
        if (word & 0x8080808080808080ULL)
            break;
        p += 8;
    }
    while (p < end && *p < 0x80)
        ++p;
    return std::size_t(p - start);
}

// The length (1 to 4) of the valid, complete UTF-8 sequence at p, with its
// code point in ch; 0 when the bytes at p are no such sequence.
inline int decodeUTF8(const unsigned char* p, const unsigned char* end, int& ch)
{
    const unsigned char lead = p[0];
    if (lead < 0x80)
    {
        ch = lead;
        return 1;
    }
    const std::ptrdiff_t available = end - p;
    if (lead < 0xC2)
        return 0;
    if (lead < 0xE0)
    {
        if (available < 2 || (p[1] & 0xC0) != 0x80)
            return 0;
        ch = ((lead & 0x1F) << 6) | (p[1] & 0x3F);
        return 2;
    }
    if (lead < 0xF5)
    {
        const int length = lead < 0xF0 ? 3 : 4;
        if (available < length)
            return 0;
        // No overlong forms (E0, F0), no surrogates (ED) and nothing above
        // U+10FFFF (F4).
        const unsigned char low = lead == 0xE0 ? 0xA0 : lead == 0xF0 ? 0x90 : 0x80;
        const unsigned char high = lead == 0xED ? 0x9F : lead == 0xF4 ? 0x8F : 0xBF;
        if (p[1] < low || p[1] > high)
            return 0;
        int c = lead & (length == 3 ? 0x0F : 0x07);
        for (int i = 1; i < length; ++i)
        {
            if ((p[i] & 0xC0) != 0x80)
                return 0;
            c = (c << 6) | (p[i] & 0x3F);
        }
        ch = c;
        return length;
    }
    return 0;
}

// Writes ch as UTF-8 (room for four bytes) and returns the length; 0 for a
// value outside 0 to U+10FFFF. Surrogate values are written like any other.
inline int encodeUTF8(int ch, unsigned char* out)
{
    if (ch < 0)
        return 0;
    if (ch <= 0x7F)
    {
        out[0] = static_cast<unsigned char>(ch);
        return 1;
    }
    if (ch <= 0x7FF)
    {
        out[0] = static_cast<unsigned char>(0xC0 | (ch >> 6));
        out[1] = static_cast<unsigned char>(0x80 | (ch & 0x3F));
        return 2;
    }
    if (ch <= 0xFFFF)
    {
        out[0] = static_cast<unsigned char>(0xE0 | (ch >> 12));
        out[1] = static_cast<unsigned char>(0x80 | ((ch >> 6) & 0x3F));
        out[2] = static_cast<unsigned char>(0x80 | (ch & 0x3F));
        return 3;
    }
    if (ch <= 0x10FFFF)
    {
        out[0] = static_cast<unsigned char>(0xF0 | (ch >> 18));
        out[1] = static_cast<unsigned char>(0x80 | ((ch >> 12) & 0x3F));
        out[2] = static_cast<unsigned char>(0x80 | ((ch >> 6) & 0x3F));
        out[3] = static_cast<unsigned char>(0x80 | (ch & 0x3F));
        return 4;
    }
    return 0;
}

inline int readUTF16Unit(const unsigned char* p, bool bigEndian)
{
    return bigEndian ? (p[0] << 8) | p[1] : p[0] | (p[1] << 8);
}

inline void writeUTF16Unit(int unit, unsigned char* p, bool bigEndian)
{
    const auto high = static_cast<unsigned char>(unit >> 8);
    const auto low = static_cast<unsigned char>(unit);
    p[0] = bigEndian ? high : low;
    p[1] = bigEndian ? low : high;
}

// The length (2 or 4) of the UTF-16 character at p that is no lone
// surrogate, with its code point in ch; 0 for anything else.
inline int decodeUTF16(const unsigned char* p, const unsigned char* end, bool bigEndian, int& ch)
{
    if (end - p < 2)
        return 0;
    const int first = readUTF16Unit(p, bigEndian);
    if (first < 0xD800 || first > 0xDFFF)
    {
        ch = first;
        return 2;
    }
    if (first > 0xDBFF || end - p < 4)
        return 0;
    const int second = readUTF16Unit(p + 2, bigEndian);
    if (second < 0xDC00 || second > 0xDFFF)
        return 0;
    ch = ((first & 0x3FF) << 10) + (second & 0x3FF) + 0x10000;
    return 4;
}

// Writes ch as UTF-16 (room for four bytes) and returns the length; 0 for
// a value outside 0 to U+10FFFF.
inline int encodeUTF16(int ch, unsigned char* out, bool bigEndian)
{
    if (ch < 0 || ch > 0x10FFFF)
        return 0;
    if (ch <= 0xFFFF)
    {
        writeUTF16Unit(ch, out, bigEndian);
        return 2;
    }
    const int c = ch - 0x10000;
    writeUTF16Unit(0xD800 + ((c >> 10) & 0x3FF), out, bigEndian);
    writeUTF16Unit(0xDC00 + (c & 0x3FF), out + 2, bigEndian);
    return 4;
}

// Collects output in a local block and appends it to the string a block at
// a time, rather than growing the string by a few units per character.
template <class Char> class BlockAppender
{
public:
    static constexpr std::size_t SIZE = 2048;

    explicit BlockAppender(std::basic_string<Char>& out) : _out(out), _end(_block) {}
    ~BlockAppender() { flush(); }

    BlockAppender(const BlockAppender&) = delete;
    BlockAppender& operator=(const BlockAppender&) = delete;

    // Room for at least n more units at cursor().
    Char* reserve(std::size_t n)
    {
        if (std::size_t(_block + SIZE - _end) < n)
            flush();
        return _end;
    }

    void advance(std::size_t n) { _end += n; }

    void put(Char c) { *reserve(1) = c, ++_end; }

    void flush()
    {
        _out.append(_block, std::size_t(_end - _block));
        _end = _block;
    }

private:
    std::basic_string<Char>& _out;
    Char _block[SIZE];
    Char* _end;
};

} // namespace Kivo::UTF

#endif
