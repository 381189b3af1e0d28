#ifndef KIVO_SAMPLES_PIZZERIASERIALIZERS_H
#define KIVO_SAMPLES_PIZZERIASERIALIZERS_H

// The structure serializers of the pizza service's data classes: each
// travels as one structure whose members follow in the service's wire
// order. Both pizza clients define classes of these names, each its own;
// the client includes its data classes ("pizza.h", "deliveryaddress.h")
// before this header and defines the member operations and the framing
// of a structure (writeStructure, readStructure) for them.

#include "kivo/drovik/typedeserializer.h"
#include "kivo/drovik/typeserializer.h"

namespace Kivo
{
namespace Samples
{
namespace PizzeriaWire
{

// Writes the structure name around the members that
// TypeSerializer<T>::serializeImpl writes.
template <class T>
void writeStructure(const std::string& name, const T& value, Kivo::Drovik::Serializer& serializer);
// Reads the structure name, its members through
// TypeDeserializer<T>::deserializeImpl; an absent one leaves value untouched.
template <class T>
bool readStructure(const std::string& name, bool isMandatory, Kivo::Drovik::Deserializer& deserializer,
                   T& value);

} // namespace PizzeriaWire
} // namespace Samples

namespace Drovik
{

template <> class TypeSerializer<Pizzeria::ExtTopping>
{
public:
    static void serialize(const std::string& name, const Pizzeria::ExtTopping& value, Serializer& serializer)
    {
        Kivo::Samples::PizzeriaWire::writeStructure(name, value, serializer);
    }
    static void serializeImpl(const Pizzeria::ExtTopping& value, Serializer& serializer);
};

template <> class TypeDeserializer<Pizzeria::ExtTopping>
{
public:
    static bool deserialize(const std::string& name, bool isMandatory, Deserializer& deserializer,
                            Pizzeria::ExtTopping& value)
    {
        return Kivo::Samples::PizzeriaWire::readStructure(name, isMandatory, deserializer, value);
    }
    static void deserializeImpl(Deserializer& deserializer, Pizzeria::ExtTopping& value);
};

template <> class TypeSerializer<Pizzeria::PizzaDetails>
{
public:
    static void serialize(const std::string& name, const Pizzeria::PizzaDetails& value,
                          Serializer& serializer)
    {
        Kivo::Samples::PizzeriaWire::writeStructure(name, value, serializer);
    }
    static void serializeImpl(const Pizzeria::PizzaDetails& value, Serializer& serializer);
};

template <> class TypeDeserializer<Pizzeria::PizzaDetails>
{
public:
    static bool deserialize(const std::string& name, bool isMandatory, Deserializer& deserializer,
                            Pizzeria::PizzaDetails& value)
    {
        return Kivo::Samples::PizzeriaWire::readStructure(name, isMandatory, deserializer, value);
    }
    static void deserializeImpl(Deserializer& deserializer, Pizzeria::PizzaDetails& value);
};

template <> class TypeSerializer<Pizzeria::Pizza>
{
public:
    static void serialize(const std::string& name, const Pizzeria::Pizza& value, Serializer& serializer)
    {
        Kivo::Samples::PizzeriaWire::writeStructure(name, value, serializer);
    }
    static void serializeImpl(const Pizzeria::Pizza& value, Serializer& serializer);
};

template <> class TypeDeserializer<Pizzeria::Pizza>
{
public:
    static bool deserialize(const std::string& name, bool isMandatory, Deserializer& deserializer,
                            Pizzeria::Pizza& value)
    {
        return Kivo::Samples::PizzeriaWire::readStructure(name, isMandatory, deserializer, value);
    }
    static void deserializeImpl(Deserializer& deserializer, Pizzeria::Pizza& value);
};

template <> class TypeSerializer<Pizzeria::DeliveryAddressDetails>
{
public:
    static void serialize(const std::string& name, const Pizzeria::DeliveryAddressDetails& value,
                          Serializer& serializer)
    {
        Kivo::Samples::PizzeriaWire::writeStructure(name, value, serializer);
    }
    static void serializeImpl(const Pizzeria::DeliveryAddressDetails& value, Serializer& serializer);
};

template <> class TypeSerializer<Pizzeria::DeliveryAddress>
{
public:
    static void serialize(const std::string& name, const Pizzeria::DeliveryAddress& value,
                          Serializer& serializer)
    {
        Kivo::Samples::PizzeriaWire::writeStructure(name, value, serializer);
    }
    static void serializeImpl(const Pizzeria::DeliveryAddress& value, Serializer& serializer);
};

} // namespace Drovik
} // namespace Kivo

#endif
