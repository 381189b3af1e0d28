#include "kivo/unicodeconverter.h"

#include "sequencedecoder.h"
#include "utfcodec.h"

#include "kivo/bugcheck.h"
#include "kivo/utf8encoding.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <cwchar>

namespace Kivo
{

namespace
{

bool isHighSurrogate(unsigned long unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool isLowSurrogate(unsigned long unit)
{
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// The number of units before the first that is no ASCII character (its
// value, taken unsigned, 0x80 or above), of the n at p.
std::size_t asciiUnitRun(const wchar_t* p, std::size_t n)
{
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8)
    {
        std::uint32_t bits = 0;
        for (std::size_t k = 0; k < 8; ++k)
            bits |= static_cast<std::uint32_t>(p[i + k]);
        if (bits >= 0x80)
            break;
    }
    while (i < n && static_cast<unsigned long>(p[i]) < 0x80)
        ++i;
    return i;
}

const int REPLACEMENT_CHARACTER = 0xFFFD;
const int QUESTION_MARK = '?';

// Decodes UTF-8 into UTF-16 units: runs of ASCII and valid sequences
// inline, anything else by the encoding, its -1 for an invalid sequence
// becoming the unit invalidUnit.
void decodeToUTF16(const unsigned char* p, const unsigned char* end, std::wstring& utf16String,
                   int invalidUnit)
{
    UTF::BlockAppender<wchar_t> out(utf16String);
    UTF8Encoding utf8;
    while (p < end)
    {
        if (*p < 0x80)
        {
            std::size_t n = UTF::asciiRun(p, end);
            while (n > 0)
            {
                std::size_t chunk = std::min(n, UTF::BlockAppender<wchar_t>::SIZE);
                wchar_t* o = out.reserve(chunk);
                for (std::size_t i = 0; i < chunk; ++i)
                    o[i] = static_cast<wchar_t>(p[i]);
                out.advance(chunk);
                p += chunk;
                n -= chunk;
            }
            continue;
        }
        int c;
        int n = UTF::decodeUTF8(p, end, c);
        if (n > 0)
            p += n;
        else
        {
            c = decodeNext(utf8, p, end);
            if (c < 0)
                c = invalidUnit;
        }
        if (c > 0xFFFF)
        {
            c -= 0x10000;
            out.put(static_cast<wchar_t>(0xD800 | ((c >> 10) & 0x3FF)));
            out.put(static_cast<wchar_t>(0xDC00 | (c & 0x3FF)));
        }
        else
        {
            out.put(static_cast<wchar_t>(c));
        }
    }
}

} // namespace

void UnicodeConverter::toUTF16(const std::string& utf8String, std::wstring& utf16String)
{
    utf16String.clear();
    // An invalid sequence yields -1, which becomes the unit 0xFFFF; the
    // iterator over UTF-8 takes the same steps as the byte decoder.
    const unsigned char* p = reinterpret_cast<const unsigned char*>(utf8String.data());
    decodeToUTF16(p, p + utf8String.size(), utf16String, 0xFFFF);
}

void UnicodeConverter::toUTF16(const char* utf8String, int length, std::wstring& utf16String)
{
    KIVO_ASSERT_NOT_NULL(utf8String);
    utf16String.clear();
    const unsigned char* p = reinterpret_cast<const unsigned char*>(utf8String);
    decodeToUTF16(p, p + std::max(length, 0), utf16String, REPLACEMENT_CHARACTER);
}

void UnicodeConverter::toUTF16(const char* utf8String, std::wstring& utf16String)
{
    KIVO_ASSERT_NOT_NULL(utf8String);
    toUTF16(utf8String, static_cast<int>(std::strlen(utf8String)), utf16String);
}

void UnicodeConverter::toUTF8(const std::wstring& utf16String, std::string& utf8String)
{
    toUTF8(utf16String.data(), static_cast<int>(utf16String.size()), utf8String);
}

void UnicodeConverter::toUTF8(const wchar_t* utf16String, int length, std::string& utf8String)
{
    utf8String.clear();
    if (length <= 0)
        return;
    KIVO_ASSERT_NOT_NULL(utf16String);
    // wchar_t is wider than 16 bits here, so the units are taken one element
    // at a time rather than as a byte buffer. An element that is no UTF-16
    // unit (above 0xFFFF) or an unpaired surrogate becomes a question mark;
    // a high surrogate takes the following unit with it even when that unit
    // is no low surrogate.
    UTF::BlockAppender<char> out(utf8String);
    for (int i = 0; i < length; ++i)
    {
        unsigned long unit = static_cast<unsigned long>(utf16String[i]);
        if (unit < 0x80)
        {
            // A run of ASCII: eight units at a time while all eight are
            // ASCII, each narrowed to its byte.
            const wchar_t* const begin = utf16String + i;
            const std::size_t n = asciiUnitRun(begin, std::size_t(length - i));
            for (std::size_t done = 0; done < n;)
            {
                const std::size_t chunk = std::min(n - done, UTF::BlockAppender<char>::SIZE);
                char* o = out.reserve(chunk);
                for (std::size_t k = 0; k < chunk; ++k)
                    o[k] = static_cast<char>(begin[done + k]);
                out.advance(chunk);
                done += chunk;
            }
            i += int(n) - 1;
            continue;
        }
        int c;
        if (unit > 0xFFFF || isLowSurrogate(unit))
        {
            c = QUESTION_MARK;
        }
        else if (isHighSurrogate(unit))
        {
            if (i + 1 == length)
                c = QUESTION_MARK;
            else
            {
                unsigned long next = static_cast<unsigned long>(utf16String[++i]);
                c = isLowSurrogate(next) ? static_cast<int>(((unit & 0x3FF) << 10) + (next & 0x3FF) + 0x10000)
                                         : QUESTION_MARK;
            }
        }
        else
        {
            c = static_cast<int>(unit);
        }
        out.advance(std::size_t(UTF::encodeUTF8(c, reinterpret_cast<unsigned char*>(out.reserve(4)))));
    }
}

void UnicodeConverter::toUTF8(const wchar_t* utf16String, std::string& utf8String)
{
    KIVO_ASSERT_NOT_NULL(utf16String);
    toUTF8(utf16String, static_cast<int>(std::wcslen(utf16String)), utf8String);
}

} // namespace Kivo
