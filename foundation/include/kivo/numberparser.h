#ifndef KIVO_NUMBERPARSER_H
#define KIVO_NUMBERPARSER_H

#include "kivo/foundation.h"

#include <string>

namespace Kivo {

// Turns text into numbers strictly, whatever the process's locale: the whole
// text must be one number of the requested kind. White space may precede the
// number; nothing may follow it, white space included.
//
// Integer kinds: an optional '+' or '-', for the hexadecimal kinds an
// optional "0x" or "0X", then digits. The unsigned and hexadecimal kinds
// take a '-' as negation modulo 2^width ("-1" is the type's largest value).
// A number whose magnitude does not fit the result type is rejected, never
// wrapped. Integer text is read up to its first NUL character.
//
// Floating point: an optional sign, digits with at most one '.', and an
// optional exponent; '.' is the only decimal point. A value beyond the range
// of double is rejected; one too small to represent becomes zero.
//
// parse... throws SyntaxException (the kind's message, the text as argument)
// where tryParse... returns false. A tryParse of an integer kind stores the
// number as soon as it has been read, so on "12x" it returns false and value
// holds 12; when no number could be read, value is unchanged.
class NumberParser
{
public:
    NumberParser() = delete;

    static int parse(const std::string& s);
    static bool tryParse(const std::string& s, int& value);

    static unsigned parseUnsigned(const std::string& s);
    static bool tryParseUnsigned(const std::string& s, unsigned& value);

    static unsigned parseHex(const std::string& s);
    static bool tryParseHex(const std::string& s, unsigned& value);

    static Int64 parse64(const std::string& s);
    static bool tryParse64(const std::string& s, Int64& value);

    static UInt64 parseUnsigned64(const std::string& s);
    static bool tryParseUnsigned64(const std::string& s, UInt64& value);

    static UInt64 parseHex64(const std::string& s);
    static bool tryParseHex64(const std::string& s, UInt64& value);

    // On failure value is unchanged.
    static double parseFloat(const std::string& s);
    static bool tryParseFloat(const std::string& s, double& value);
};

} // namespace Kivo

#endif
