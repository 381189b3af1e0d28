#ifndef KIVO_DROVIK_SCHEMASTRING_H
#define KIVO_DROVIK_SCHEMASTRING_H

#include <string>

namespace Kivo
{
namespace Drovik
{

class Serializer;
class Deserializer;

// The built-in XML Schema types that generated classes hold as their text,
// in a std::string, though their white space is not kept as it stands: the
// member's generated annotation names the type (schemaType=duration,
// schemaType=token, ...). Reading applies the type's whiteSpace facet:
// "replace" for xs:normalizedString (tabs, CRs and LFs become blanks),
// "collapse" for xs:duration, xs:gYearMonth, xs:gYear, xs:gMonthDay, xs:gDay,
// xs:gMonth, xs:hexBinary, xs:QName, xs:NOTATION, xs:anyURI, xs:token and
// the types derived from it (xs:language, xs:Name, xs:NCName, xs:NMTOKEN,
// xs:ID, xs:IDREF, xs:ENTITY). The types with a lexical space of their own
// that no other text enters (xs:duration, the g* types, xs:hexBinary,
// xs:QName and xs:NOTATION) are also checked. Writing leaves the text as it
// is.
class SchemaString
{
public:
    SchemaString() = delete;

    // Whether schemaType (a built-in type's local name) is one of these.
    static bool holds(const std::string& schemaType);

    static void serialize(const std::string& name, const std::string& value, Serializer& ser);

    // Returns false when an optional value is absent and leaves value
    // untouched then. Text outside the type's lexical space throws
    // InvalidValueException naming the element and leaves value untouched;
    // a schemaType that holds() denies throws Kivo::InvalidArgumentException.
    static bool deserialize(const std::string& schemaType, const std::string& name, bool isMandatory,
                            Deserializer& deser, std::string& value);
};

} // namespace Drovik
} // namespace Kivo

#endif
