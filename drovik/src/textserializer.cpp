/*
 * Turns values of the basic types into text and hands each one to serializeData(), which is the
 * single way out of this code. Binary data becomes Base64, floating-point values go through
 * SchemaText and integers through NumberFormatter. Strings pass through unchanged, so any escaping
 * is left to serializeData().
 */
#include "kivo/drovik/textserializer.h"

#include "kivo/base64encoder.h"
#include "kivo/drovik/schematext.h"
#include "kivo/numberformatter.h"

#include <sstream>

namespace Kivo
{
namespace Drovik
{

TextSerializer::TextSerializer() = default;

TextSerializer::~TextSerializer() = default;

void TextSerializer::serialize(const std::string& name, const std::vector<char>& value)
{
    std::ostringstream text;
    {
        // The encoder writes into text and lives in a block of its own, so it is finished and
        // destroyed before the result is read.
        Kivo::Base64Encoder encoder(text);
        // An empty vector may return a null data(), so nothing is written for it.
        if (!value.empty())
            encoder.write(value.data(), static_cast<std::streamsize>(value.size()));
        // Completes the last group, which would otherwise be missing from text: the single byte 65
        // becomes "QQ==".
        encoder.close();
    }
    serializeData(name, text.str());
}

void TextSerializer::serialize(const std::string& name, const std::string& value)
{
    serializeData(name, value);
}

void TextSerializer::serialize(const std::string& name, char value)
{
    // A char is written as the character itself, so 'A' gives "A", whereas the 8-bit integer
    // overloads write the same value as "65".
    serializeData(name, std::string(1, value));
}

// The shortest text that reads back to the same bits, in the lexical form
// of xs:double and xs:float ("INF", "-INF", "NaN" included).
void TextSerializer::serialize(const std::string& name, double value)
{
    serializeData(name, SchemaText::formatDouble(value));
}

void TextSerializer::serialize(const std::string& name, float value)
{
    serializeData(name, SchemaText::formatFloat(value));
}

void TextSerializer::serialize(const std::string& name, Kivo::UInt64 value)
{
    serializeData(name, Kivo::NumberFormatter::format(value));
}

void TextSerializer::serialize(const std::string& name, Kivo::Int64 value)
{
    serializeData(name, Kivo::NumberFormatter::format(value));
}

// unsigned long is a type distinct from both UInt32 and UInt64, so without this overload such an
// argument would have no exact match among the integers. The same holds for long below.
void TextSerializer::serialize(const std::string& name, unsigned long value)
{
    serializeData(name, Kivo::NumberFormatter::format(value));
}

void TextSerializer::serialize(const std::string& name, long value)
{
    serializeData(name, Kivo::NumberFormatter::format(value));
}

void TextSerializer::serialize(const std::string& name, Kivo::UInt32 value)
{
    serializeData(name, Kivo::NumberFormatter::format(static_cast<unsigned>(value)));
}

// The narrow integers are written through int, so that the 8-bit ones come
// out as numbers rather than as characters.
void TextSerializer::serialize(const std::string& name, Kivo::Int32 value)
{
    serializeData(name, Kivo::NumberFormatter::format(static_cast<int>(value)));
}

void TextSerializer::serialize(const std::string& name, Kivo::UInt16 value)
{
    // An int holds the full range up to 65535, so the value stays unchanged.
    serializeData(name, Kivo::NumberFormatter::format(static_cast<int>(value)));
}

void TextSerializer::serialize(const std::string& name, Kivo::Int16 value)
{
    serializeData(name, Kivo::NumberFormatter::format(static_cast<int>(value)));
}

void TextSerializer::serialize(const std::string& name, Kivo::UInt8 value)
{
    serializeData(name, Kivo::NumberFormatter::format(static_cast<int>(value)));
}

void TextSerializer::serialize(const std::string& name, Kivo::Int8 value)
{
    serializeData(name, Kivo::NumberFormatter::format(static_cast<int>(value)));
}

} // namespace Drovik
} // namespace Kivo
