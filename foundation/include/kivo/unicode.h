#ifndef KIVO_UNICODE_H
#define KIVO_UNICODE_H

#include "kivo/foundation.h"

namespace Kivo
{

// Character properties and simple (one-to-one) case mappings of Unicode
// code points, from the Unicode character database. Code points outside
// 0 to U+10FFFF are treated as 0.
class Unicode
{
public:
    // The major class of the general category.
    enum CharacterCategory
    {
        UCP_OTHER,
        UCP_LETTER,
        UCP_MARK,
        UCP_NUMBER,
        UCP_PUNCTUATION,
        UCP_SYMBOL,
        UCP_SEPARATOR
    };

    // The general category (Lu, Ll, Nd, ...).
    enum CharacterType
    {
        UCP_CONTROL,               // Cc
        UCP_FORMAT,                // Cf
        UCP_UNASSIGNED,            // Cn
        UCP_PRIVATE_USE,           // Co
        UCP_SURROGATE,             // Cs
        UCP_LOWER_CASE_LETTER,     // Ll
        UCP_MODIFIER_LETTER,       // Lm
        UCP_OTHER_LETTER,          // Lo
        UCP_TITLE_CASE_LETTER,     // Lt
        UCP_UPPER_CASE_LETTER,     // Lu
        UCP_SPACING_MARK,          // Mc
        UCP_ENCLOSING_MARK,        // Me
        UCP_NON_SPACING_MARK,      // Mn
        UCP_DECIMAL_NUMBER,        // Nd
        UCP_LETTER_NUMBER,         // Nl
        UCP_OTHER_NUMBER,          // No
        UCP_CONNECTOR_PUNCTUATION, // Pc
        UCP_DASH_PUNCTUATION,      // Pd
        UCP_CLOSE_PUNCTUATION,     // Pe
        UCP_FINAL_PUNCTUATION,     // Pf
        UCP_INITIAL_PUNCTUATION,   // Pi
        UCP_OTHER_PUNCTUATION,     // Po
        UCP_OPEN_PUNCTUATION,      // Ps
        UCP_CURRENCY_SYMBOL,       // Sc
        UCP_MODIFIER_SYMBOL,       // Sk
        UCP_MATHEMATICAL_SYMBOL,   // Sm
        UCP_OTHER_SYMBOL,          // So
        UCP_LINE_SEPARATOR,        // Zl
        UCP_PARAGRAPH_SEPARATOR,   // Zp
        UCP_SPACE_SEPARATOR        // Zs
    };

    // The script, coarsely: letters and marks get the script of the block
    // they lie in (marks of the combining blocks are UCP_INHERITED); every
    // other assigned character is UCP_COMMON. Letters of scripts not listed
    // here, and unassigned code points, are UCP_UNKNOWN.
    enum Script
    {
        UCP_UNKNOWN,
        UCP_COMMON,
        UCP_INHERITED,
        UCP_LATIN,
        UCP_GREEK,
        UCP_CYRILLIC,
        UCP_ARMENIAN,
        UCP_HEBREW,
        UCP_ARABIC,
        UCP_DEVANAGARI,
        UCP_THAI,
        UCP_GEORGIAN,
        UCP_HANGUL,
        UCP_HIRAGANA,
        UCP_KATAKANA,
        UCP_HAN
    };

    struct CharacterProperties
    {
        CharacterCategory category;
        CharacterType type;
        Script script;
    };

    static void properties(int ch, CharacterProperties& props);

    static bool isLower(int ch);
    static bool isUpper(int ch);
    // The simple lower-case mapping of ch, or ch when it has none.
    static int toLower(int ch);
    // The simple upper-case mapping of ch, or ch when it has none.
    static int toUpper(int ch);

    Unicode() = delete;
};

} // namespace Kivo

#endif
