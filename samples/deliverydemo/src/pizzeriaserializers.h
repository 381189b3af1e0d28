#ifndef PIZZERIA_PIZZERIASERIALIZERS_H
#define PIZZERIA_PIZZERIASERIALIZERS_H

// The structure serializers of this program's data classes. A structure's
// members take the namespace that is current when it is written.

#include "deliveryaddress.h"
#include "pizza.h"

// After the data classes, which it names.
#include "kivo/samples/pizzeriaserializers.h"

#include "kivo/drovik/staticinitguard.h"

namespace Kivo
{
namespace Samples
{
namespace PizzeriaWire
{

template <class T>
void writeStructure(const std::string& name, const T& value, Kivo::Drovik::Serializer& serializer)
{
    serializer.serializeStructBegin(name);
    Kivo::Drovik::TypeSerializer<T>::serializeImpl(value, serializer);
    serializer.serializeStructEnd(name);
}

// An absent structure leaves value untouched.
template <class T>
bool readStructure(const std::string& name, bool isMandatory, Kivo::Drovik::Deserializer& deserializer,
                   T& value)
{
    const bool present = deserializer.deserializeStructBegin(name, isMandatory);
    if (present)
    {
        Kivo::Drovik::TypeDeserializer<T>::deserializeImpl(deserializer, value);
        deserializer.deserializeStructEnd(name);
    }
    return present;
}

} // namespace PizzeriaWire
} // namespace Samples
} // namespace Kivo

#endif
