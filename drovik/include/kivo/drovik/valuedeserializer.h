#ifndef KIVO_DROVIK_VALUEDESERIALIZER_H
#define KIVO_DROVIK_VALUEDESERIALIZER_H

#include "kivo/drovik/deserializer.h"
#include "kivo/drovik/typedeserializer.h"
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

// A URI arrives as its text; an absent one leaves the URI cleared.
template <> class ValueDeserializer<Kivo::URI>
{
public:
    static bool deserialize(const std::string& name, bool isMandatory, Deserializer& deserializer,
                            Kivo::URI& value)
    {
        std::string text;
        const bool present = deserializer.deserialize(name, isMandatory, text);
        if (present)
            value = text;
        else
            value.clear();
        return present;
    }
};

} // namespace Drovik
} // namespace Kivo

#endif
