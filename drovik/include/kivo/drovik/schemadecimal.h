#ifndef KIVO_DROVIK_SCHEMADECIMAL_H
#define KIVO_DROVIK_SCHEMADECIMAL_H

#include <string>

namespace Kivo
{
namespace Drovik
{

class Serializer;
class Deserializer;

// An xs:decimal held in a double, for members whose generated annotation
// says schemaType=decimal: written without an exponent ("100000000000000000000",
// "0.0000001"), which xs:decimal does not allow, in the shortest such text
// that reads back to the same double; read only in xs:decimal's lexical
// space.
class SchemaDecimal
{
public:
    SchemaDecimal() = delete;

    // Throws SerializerException for infinity and NaN, which xs:decimal
    // cannot hold.
    static void serialize(const std::string& name, double value, Serializer& ser);

    // Returns false when an optional value is absent. Text outside the
    // lexical space throws InvalidValueException naming the element and
    // leaves value untouched.
    static bool deserialize(const std::string& name, bool isMandatory, Deserializer& deser, double& value);
};

} // namespace Drovik
} // namespace Kivo

#endif
