#ifndef KIVO_DROVIK_SCHEMAANYURI_H
#define KIVO_DROVIK_SCHEMAANYURI_H

#include <string>

namespace Kivo
{
namespace Drovik
{

class Serializer;
class Deserializer;

// An xs:anyURI held as its text, for members whose generated annotation
// says schemaType=anyURI. The text is never parsed into a URI, so an empty
// query ("?") or fragment ("#"), escapes such as "%2F", blanks and non-ASCII
// characters come back as they were sent. Reading collapses white space,
// as xs:anyURI's whiteSpace facet has it; writing leaves the text as it is.
class SchemaAnyURI
{
public:
    SchemaAnyURI() = delete;

    static void serialize(const std::string& name, const std::string& value, Serializer& ser);

    // Returns false when an optional value is absent and leaves value
    // untouched then.
    static bool deserialize(const std::string& name, bool isMandatory, Deserializer& deser,
                            std::string& value);
};

} // namespace Drovik
} // namespace Kivo

#endif
