#ifndef KIVO_SAMPLES_STRUCTMEMBERS_H
#define KIVO_SAMPLES_STRUCTMEMBERS_H

#include "kivo/drovik/typedeserializer.h"
#include "kivo/drovik/typeserializer.h"

#include <string>
#include <type_traits>

namespace Kivo
{
namespace Samples
{

// Writes one member of a structure through the type serializer of its type.
template <class T>
void writeMember(const std::string& name, const T& value, Kivo::Drovik::Serializer& serializer)
{
    Kivo::Drovik::TypeSerializer<T>::serialize(name, value, serializer);
}

// Reads one member of a structure into a temporary of the setter's type and
// hands it to the setter only when it was present, so that an absent member
// that is not mandatory keeps the value the object had.
template <class Object, class Arg>
void readMember(const std::string& name, bool isMandatory, Kivo::Drovik::Deserializer& deserializer,
                Object& object, void (Object::*setter)(Arg))
{
    using T = typename std::decay<Arg>::type;
    T value{};
    if (Kivo::Drovik::TypeDeserializer<T>::deserialize(name, isMandatory, deserializer, value))
        (object.*setter)(value);
}

} // namespace Samples
} // namespace Kivo

#endif
