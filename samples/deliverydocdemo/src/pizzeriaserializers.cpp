// The structure serializers of deliverydocdemo's data classes. A
// structure's members are qualified with the service's target namespace,
// declared before the structure; its own element takes the namespace
// current outside it.

#include "pizzeriaserializers.h"

#include "deliverydocdemosettings.h"

#include "kivo/drovik/staticinitguard.h"
#include "kivo/samples/pizzeriawire.h"

namespace Kivo
{
namespace Drovik
{

namespace Wire = Kivo::Samples::PizzeriaWire;
using Kivo::Samples::readMember;
using Kivo::Samples::writeMember;

namespace
{

const std::string& targetNamespace()
{
    StaticInitGuard guard;
    static const std::string NAMESPACE(Pizzeria::DeliveryDocDemoSettings::TARGET_NAMESPACE);
    return NAMESPACE;
}

// Writes a structure named name, its members in the target namespace.
template <class T> void writeStruct(const std::string& name, const T& value, Serializer& serializer)
{
    const std::string& ns = targetNamespace();
    serializer.registerNamespace(ns);
    serializer.serializeStructBegin(name);
    serializer.pushProperty(SerializerBase::PROP_NAMESPACE, ns);
    TypeSerializer<T>::serializeImpl(value, serializer);
    serializer.popProperty(SerializerBase::PROP_NAMESPACE);
    serializer.serializeStructEnd(name);
}

// Reads a structure named name; an absent one leaves value untouched.
template <class T>
bool readStruct(const std::string& name, bool isMandatory, Deserializer& deserializer, T& value)
{
    const bool present = deserializer.deserializeStructBegin(name, isMandatory);
    deserializer.pushProperty(SerializerBase::PROP_NAMESPACE, targetNamespace());
    if (present)
    {
        TypeDeserializer<T>::deserializeImpl(deserializer, value);
        deserializer.popProperty(SerializerBase::PROP_NAMESPACE);
        deserializer.deserializeStructEnd(name);
    }
    else
    {
        deserializer.popProperty(SerializerBase::PROP_NAMESPACE);
    }
    return present;
}

} // namespace

void TypeSerializer<Pizzeria::ExtTopping>::serialize(const std::string& name,
                                                     const Pizzeria::ExtTopping& value,
                                                     Serializer& serializer)
{
    writeStruct(name, value, serializer);
}

void TypeSerializer<Pizzeria::ExtTopping>::serializeImpl(const Pizzeria::ExtTopping& value,
                                                         Serializer& serializer)
{
    Wire::writeExtTopping(value, serializer);
}

bool TypeDeserializer<Pizzeria::ExtTopping>::deserialize(const std::string& name, bool isMandatory,
                                                         Deserializer& deserializer,
                                                         Pizzeria::ExtTopping& value)
{
    return readStruct(name, isMandatory, deserializer, value);
}

void TypeDeserializer<Pizzeria::ExtTopping>::deserializeImpl(Deserializer& deserializer,
                                                             Pizzeria::ExtTopping& value)
{
    Wire::readExtTopping<Pizzeria::Topping>(deserializer, value);
}

void TypeSerializer<Pizzeria::PizzaDetails>::serialize(const std::string& name,
                                                       const Pizzeria::PizzaDetails& value,
                                                       Serializer& serializer)
{
    writeStruct(name, value, serializer);
}

void TypeSerializer<Pizzeria::PizzaDetails>::serializeImpl(const Pizzeria::PizzaDetails& value,
                                                           Serializer& serializer)
{
    const std::string* names = Wire::pizzaDetailsNames();
    writeMember(names[0], value.getCalories(), serializer);
    writeMember(names[1], value.getCarboHydrates(), serializer);
    writeMember(names[2], value.getPercentFat(), serializer);
}

bool TypeDeserializer<Pizzeria::PizzaDetails>::deserialize(const std::string& name, bool isMandatory,
                                                           Deserializer& deserializer,
                                                           Pizzeria::PizzaDetails& value)
{
    return readStruct(name, isMandatory, deserializer, value);
}

void TypeDeserializer<Pizzeria::PizzaDetails>::deserializeImpl(Deserializer& deserializer,
                                                               Pizzeria::PizzaDetails& value)
{
    const std::string* names = Wire::pizzaDetailsNames();
    readMember(names[0], true, deserializer, value, &Pizzeria::PizzaDetails::setCalories);
    readMember(names[1], true, deserializer, value, &Pizzeria::PizzaDetails::setCarboHydrates);
    readMember(names[2], true, deserializer, value, &Pizzeria::PizzaDetails::setPercentFat);
}

void TypeSerializer<Pizzeria::Pizza>::serialize(const std::string& name, const Pizzeria::Pizza& value,
                                                Serializer& serializer)
{
    writeStruct(name, value, serializer);
}

void TypeSerializer<Pizzeria::Pizza>::serializeImpl(const Pizzeria::Pizza& value, Serializer& serializer)
{
    Wire::writePizza(value, serializer);
}

bool TypeDeserializer<Pizzeria::Pizza>::deserialize(const std::string& name, bool isMandatory,
                                                    Deserializer& deserializer, Pizzeria::Pizza& value)
{
    return readStruct(name, isMandatory, deserializer, value);
}

void TypeDeserializer<Pizzeria::Pizza>::deserializeImpl(Deserializer& deserializer, Pizzeria::Pizza& value)
{
    // A pizza without toppings may leave them out.
    Wire::readPizza(deserializer, value, false);
}

void TypeSerializer<Pizzeria::DeliveryAddressDetails>::serialize(
    const std::string& name, const Pizzeria::DeliveryAddressDetails& value, Serializer& serializer)
{
    writeStruct(name, value, serializer);
}

void TypeSerializer<Pizzeria::DeliveryAddressDetails>::serializeImpl(
    const Pizzeria::DeliveryAddressDetails& value, Serializer& serializer)
{
    StaticInitGuard guard;
    static const std::string NAMES[] = {"milesAway", ""};
    guard.release();
    writeMember(NAMES[0], value.getMilesAway(), serializer);
}

void TypeSerializer<Pizzeria::DeliveryAddress>::serialize(const std::string& name,
                                                          const Pizzeria::DeliveryAddress& value,
                                                          Serializer& serializer)
{
    writeStruct(name, value, serializer);
}

void TypeSerializer<Pizzeria::DeliveryAddress>::serializeImpl(const Pizzeria::DeliveryAddress& value,
                                                              Serializer& serializer)
{
    Wire::writeDeliveryAddress(value, serializer);
}

} // namespace Drovik
} // namespace Kivo
