/*
 * Carries URI text through SchemaString: writing passes it unchanged, reading collapses its blanks
 * under the "anyURI" rule, which checks no URI syntax.
 */
#include "kivo/drovik/schemaanyuri.h"

#include "kivo/drovik/schemastring.h"

namespace Kivo
{
namespace Drovik
{

void SchemaAnyURI::serialize(const std::string& name, const std::string& value, Serializer& ser)
{
    SchemaString::serialize(name, value, ser);
}

bool SchemaAnyURI::deserialize(const std::string& name, bool isMandatory, Deserializer& deser,
                               std::string& value)
{
    return SchemaString::deserialize("anyURI", name, isMandatory, deser, value);
}

} // namespace Drovik
} // namespace Kivo
