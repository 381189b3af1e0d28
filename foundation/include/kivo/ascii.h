#ifndef KIVO_ASCII_H
#define KIVO_ASCII_H

#include "kivo/foundation.h"

#include <array>

namespace Kivo {

// Character classes and case mapping of the 128 ASCII codes, independent of
// the process's locale and of the C library. Every other value, negative
// ones included (a char holding a byte 0x80-0xFF), belongs to no class and
// is never changed by the case mappings.
class Ascii
{
public:
    Ascii() = delete;

    enum CharProperty
    {
        CHAR_CONTROL = 0x001,
        CHAR_SPACE = 0x002,
        CHAR_PUNCT = 0x004,
        CHAR_DIGIT = 0x008,
        CHAR_HEXDIGIT = 0x010,
        CHAR_ALPHA = 0x020,
        CHAR_LOWER = 0x040,
        CHAR_UPPER = 0x080,
        CHAR_GRAPH = 0x100,
        CHAR_PRINT = 0x200
    };

    static bool isAscii(int ch) { return static_cast<UInt32>(ch) < 128; }
    // The CharProperty bits of ch; 0 outside ASCII.
    static int properties(int ch)
    {
        return isAscii(ch) ? CHARACTER_PROPERTIES[static_cast<unsigned>(ch)] : 0;
    }
    // Whether every bit of mask is set for ch.
    static bool hasProperties(int ch, int mask) { return (properties(ch) & mask) == mask; }
    // Whether any bit of mask is set for ch.
    static bool hasAnyProperty(int ch, int mask) { return (properties(ch) & mask) != 0; }

    static bool isSpace(int ch) { return hasProperties(ch, CHAR_SPACE); }
    static bool isPunct(int ch) { return hasProperties(ch, CHAR_PUNCT); }
    static bool isDigit(int ch) { return hasProperties(ch, CHAR_DIGIT); }
    static bool isHexDigit(int ch) { return hasProperties(ch, CHAR_HEXDIGIT); }
    static bool isAlpha(int ch) { return hasProperties(ch, CHAR_ALPHA); }
    static bool isLower(int ch) { return hasProperties(ch, CHAR_LOWER); }
    static bool isUpper(int ch) { return hasProperties(ch, CHAR_UPPER); }
    static bool isAlphaNumeric(int ch) { return hasAnyProperty(ch, CHAR_ALPHA | CHAR_DIGIT); }

    static int toLower(int ch) { return isUpper(ch) ? ch + 32 : ch; }
    static int toUpper(int ch) { return isLower(ch) ? ch - 32 : ch; }

private:
    static const std::array<int, 128> CHARACTER_PROPERTIES;
};

} // namespace Kivo

#endif
