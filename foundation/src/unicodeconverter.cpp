#include "kivo/unicodeconverter.h"

#include "sequencedecoder.h"

#include "kivo/bugcheck.h"
#include "kivo/textiterator.h"
#include "kivo/utf8encoding.h"

#include <cstring>
#include <cwchar>

namespace Kivo
{

namespace
{

void appendUTF16(int c, std::wstring& utf16String)
{
    if (c > 0xFFFF)
    {
        c -= 0x10000;
        utf16String += static_cast<wchar_t>(0xD800 | ((c >> 10) & 0x3FF));
        utf16String += static_cast<wchar_t>(0xDC00 | (c & 0x3FF));
    }
    else
    {
        utf16String += static_cast<wchar_t>(c & 0xFFFF);
    }
}

bool isHighSurrogate(unsigned long unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool isLowSurrogate(unsigned long unit)
{
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

const int REPLACEMENT_CHARACTER = 0xFFFD;
const int QUESTION_MARK = '?';

} // namespace

void UnicodeConverter::toUTF16(const std::string& utf8String, std::wstring& utf16String)
{
    utf16String.clear();
    UTF8Encoding utf8;
    TextIterator it(utf8String, utf8);
    TextIterator end(utf8String);
    // An invalid sequence yields -1, which becomes the unit 0xFFFF.
    for (; it != end; ++it)
        appendUTF16(*it, utf16String);
}

void UnicodeConverter::toUTF16(const char* utf8String, int length, std::wstring& utf16String)
{
    KIVO_ASSERT_NOT_NULL(utf8String);
    utf16String.clear();
    UTF8Encoding utf8;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(utf8String);
    const unsigned char* end = p + length;
    while (p < end)
    {
        int n = decodeNext(utf8, p, end);
        appendUTF16(n < 0 ? REPLACEMENT_CHARACTER : n, utf16String);
    }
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
    UTF8Encoding utf8;
    unsigned char buffer[TextEncoding::MAX_SEQUENCE_BYTES];
    for (int i = 0; i < length; ++i)
    {
        unsigned long unit = static_cast<unsigned long>(utf16String[i]);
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
        int n = utf8.convert(c, buffer, sizeof(buffer));
        utf8String.append(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(n));
    }
}

void UnicodeConverter::toUTF8(const wchar_t* utf16String, std::string& utf8String)
{
    KIVO_ASSERT_NOT_NULL(utf16String);
    toUTF8(utf16String, static_cast<int>(std::wcslen(utf16String)), utf8String);
}

} // namespace Kivo
