// The structure serializers of deliverydemo's data classes. A structure's
// members take the namespace that is current when it is written.

#include "pizzeriaserializers.h"

#include "kivo/samples/pizzeriawire.h"

namespace Kivo
{
namespace Drovik
{

namespace Wire = Kivo::Samples::PizzeriaWire;

namespace
{

template <class T> void writeStruct(const std::string& name, const T& value, Serializer& serializer)
{
    serializer.serializeStructBegin(name);
    TypeSerializer<T>::serializeImpl(value, serializer);
    serializer.serializeStructEnd(name);
}

// An absent structure leaves value untouched.
template <class T>
bool readStruct(const std::string& name, bool isMandatory, Deserializer& deserializer, T& value)
{
    const bool present = deserializer.deserializeStructBegin(name, isMandatory);
    if (present)
    {
        TypeDeserializer<T>::deserializeImpl(deserializer, value);
        deserializer.deserializeStructEnd(name);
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
    Kivo::Samples::writeMember(names[0], value.calories, serializer);
    Kivo::Samples::writeMember(names[1], value.carboHydrates, serializer);
    Kivo::Samples::writeMember(names[2], value.percentFat, serializer);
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
    // A plain structure: its fields are read in place.
    const std::string* names = Wire::pizzaDetailsNames();
    TypeDeserializer<double>::deserialize(names[0], true, deserializer, value.calories);
    TypeDeserializer<double>::deserialize(names[1], true, deserializer, value.carboHydrates);
    TypeDeserializer<double>::deserialize(names[2], true, deserializer, value.percentFat);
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
    Wire::readPizza(deserializer, value, true);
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
    Kivo::Samples::writeMember(NAMES[0], value.milesAway, serializer);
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
