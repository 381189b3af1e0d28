#ifndef KIVO_DROVIK_VALUEDESERIALIZER_H
#define KIVO_DROVIK_VALUEDESERIALIZER_H

#include "kivo/drovik/deserializer.h"
#include "kivo/drovik/drovikexception.h"
#include "kivo/drovik/schematext.h"
#include "kivo/drovik/typedeserializer.h"
#include "kivo/exception.h"
#include "kivo/uri.h"

#include <string>

namespace Kivo
{
namespace Drovik
{

// Reads one argument value of a generated service with one deserializer
// call and returns whether it was present.
template <class T> class ValueDeserializer
{
public:
    static bool deserialize(const std::string& name, bool isMandatory, Deserializer& deserializer, T& value)
    {
        return TypeDeserializer<T>::deserialize(name, isMandatory, deserializer, value);
    }
};

// A URI arrives as its text, white space collapsed as xs:anyURI has it; an
// absent one leaves the URI cleared. Text that is no URI throws
// InvalidValueException naming the element.
template <> class ValueDeserializer<Kivo::URI>
{
public:
    static bool deserialize(const std::string& name, bool isMandatory, Deserializer& deserializer,
                            Kivo::URI& value)
    {
        std::string text;
        const bool present = deserializer.deserialize(name, isMandatory, text);
        if (!present)
        {
            value.clear();
            return false;
        }
        try
        {
            value = SchemaText::collapse(text);
        }
        catch (const Kivo::SyntaxException&)
        {
            throw InvalidValueException("Illegal anyURI value in " + name, text);
        }
        return true;
    }
};

} // namespace Drovik
} // namespace Kivo

#endif
