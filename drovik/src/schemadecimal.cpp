/*
 * Moves doubles through a serializer as xs:decimal text, which has neither exponent nor infinity
 * nor NaN.
 */
#include "kivo/drovik/schemadecimal.h"

#include "kivo/drovik/deserializer.h"
#include "kivo/drovik/drovikexception.h"
#include "kivo/drovik/schematext.h"
#include "kivo/drovik/serializer.h"

#include <cmath>

namespace Kivo
{
namespace Drovik
{

void SchemaDecimal::serialize(const std::string& name, double value, Serializer& ser)
{
    // Checked here so that the exception can carry the element name.
    if (!std::isfinite(value))
        throw SerializerException("xs:decimal has no text for the value of " + name,
                                  SchemaText::formatDouble(value));
    ser.serialize(name, SchemaText::formatDecimal(value));
}

bool SchemaDecimal::deserialize(const std::string& name, bool isMandatory, Deserializer& deser, double& value)
{
    std::string text;
    if (!deser.deserialize(name, isMandatory, text))
        return false;
    double parsed = 0;
    // "1e3" and "INF" are refused, but a number too large for a double is accepted as infinity.
    if (!SchemaText::parseDecimal(text, parsed))
        throw InvalidValueException("Illegal decimal value in " + name, text);
    value = parsed;
    return true;
}

} // namespace Drovik
} // namespace Kivo
