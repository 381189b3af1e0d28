#include "kivo/drovik/schemaanyuri.h"

#include "kivo/drovik/deserializer.h"
#include "kivo/drovik/schematext.h"
#include "kivo/drovik/serializer.h"

namespace Kivo
{
namespace Drovik
{

void SchemaAnyURI::serialize(const std::string& name, const std::string& value, Serializer& ser)
{
    ser.serialize(name, value);
}

bool SchemaAnyURI::deserialize(const std::string& name, bool isMandatory, Deserializer& deser,
                               std::string& value)
{
    std::string text;
    if (!deser.deserialize(name, isMandatory, text))
        return false;
    value = SchemaText::collapse(text);
    return true;
}

} // namespace Drovik
} // namespace Kivo
