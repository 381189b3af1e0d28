#ifndef KIVO_DROVIK_TEXTVALUEPARSER_H
#define KIVO_DROVIK_TEXTVALUEPARSER_H

#include "kivo/foundation.h"

#include <string>

namespace Kivo
{
namespace Drovik
{

// Turns the text of a value that a text format (SOAP, UPnP control, UPnP
// eventing) received into the value, by the rules every such format shares,
// so that a peer's value means the same whichever way it came.
class TextValueParser
{
public:
    TextValueParser() = delete;

    // Reads a decimal integer into value (any of Int8 to UInt64, long and
    // unsigned long). A number outside the range of value's type returns
    // false and leaves value unchanged: it is never cut to the type's width,
    // and an unsigned type takes no negative number ("-1" is no 65535), so
    // no service is called with a number its peer did not send. Text that is
    // no integer throws NumberParser's SyntaxException.
    template <class T> static bool parseIntegerInRange(const std::string& text, T& value);

    // The same for the formats that answer a number out of range with the
    // framework's DeserializerException ("Integer value out of range", the
    // text as argument).
    template <class T> static T parseInteger(const std::string& text);

    // Reads a boolean as the UPnP device architecture defines it: "1",
    // "true" and "yes" are true, "0", "false" and "no" false, the words in
    // any letter case and blanks around them ignored. Any other text ("2"
    // among it) returns false and leaves value unchanged.
    static bool tryParseUPnPBoolean(const std::string& text, bool& value);
};

} // namespace Drovik
} // namespace Kivo

#endif
