#ifndef KIVO_UNICODECONVERTER_H
#define KIVO_UNICODECONVERTER_H

#include "kivo/foundation.h"

#include <string>

namespace Kivo
{

// Converts between UTF-8 strings and wide strings of UTF-16 code units, one
// unit per element whatever the width of wchar_t. Bad input never throws:
// undecodable UTF-8 becomes 0xFFFF (from a std::string) or U+FFFD (from a
// pointer and a length), and an unpaired surrogate or other undecodable
// UTF-16 becomes a question mark. Each operation replaces the content of its
// output.
class UnicodeConverter
{
public:
    static void toUTF16(const std::string& utf8String, std::wstring& utf16String);
    static void toUTF16(const char* utf8String, int length, std::wstring& utf16String);
    // utf8String is zero-terminated.
    static void toUTF16(const char* utf8String, std::wstring& utf16String);

    static void toUTF8(const std::wstring& utf16String, std::string& utf8String);
    static void toUTF8(const wchar_t* utf16String, int length, std::string& utf8String);
    // utf16String is zero-terminated.
    static void toUTF8(const wchar_t* utf16String, std::string& utf8String);

    UnicodeConverter() = delete;
};

} // namespace Kivo

#endif
