#ifndef PIZZERIA_DOC_PIZZERIASERIALIZERS_H
#define PIZZERIA_DOC_PIZZERIASERIALIZERS_H

// The structure serializers of this program's data classes. A structure's
// members are qualified with the service's target namespace, declared
// before the structure; its own element takes the namespace current
// outside it.

#include "deliveryaddress.h"
#include "deliverydocdemosettings.h"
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

// The service's target namespace.
inline const std::string& targetNamespace()
{
    Kivo::Drovik::StaticInitGuard guard;
    static const std::string NAMESPACE(Pizzeria::DeliveryDocDemoSettings::TARGET_NAMESPACE);
    return NAMESPACE;
}

// Writes a structure named name, its members in the target namespace.
template <class T>
void writeStructure(const std::string& name, const T& value, Kivo::Drovik::Serializer& serializer)
{
    const std::string& ns = targetNamespace();
    serializer.registerNamespace(ns);
    serializer.serializeStructBegin(name);
    serializer.pushProperty(Kivo::Drovik::SerializerBase::PROP_NAMESPACE, ns);
    Kivo::Drovik::TypeSerializer<T>::serializeImpl(value, serializer);
    serializer.popProperty(Kivo::Drovik::SerializerBase::PROP_NAMESPACE);
    serializer.serializeStructEnd(name);
}

// Reads a structure named name; an absent one leaves value untouched.
template <class T>
bool readStructure(const std::string& name, bool isMandatory, Kivo::Drovik::Deserializer& deserializer,
                   T& value)
{
    const bool present = deserializer.deserializeStructBegin(name, isMandatory);
    deserializer.pushProperty(Kivo::Drovik::SerializerBase::PROP_NAMESPACE, targetNamespace());
    if (present)
    {
        Kivo::Drovik::TypeDeserializer<T>::deserializeImpl(deserializer, value);
        deserializer.popProperty(Kivo::Drovik::SerializerBase::PROP_NAMESPACE);
        deserializer.deserializeStructEnd(name);
    }
    else
    {
        deserializer.popProperty(Kivo::Drovik::SerializerBase::PROP_NAMESPACE);
    }
    return present;
}

} // namespace PizzeriaWire
} // namespace Samples
} // namespace Kivo

#endif
