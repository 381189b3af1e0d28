#ifndef PIZZERIA_DOC_PIZZERIASERIALIZERS_H
#define PIZZERIA_DOC_PIZZERIASERIALIZERS_H

// How the pizzeria's data classes travel: each as one structure whose
// members follow in the service's wire order. The structure's own element
// takes the namespace current outside it; its members are qualified with
// the service's target namespace, which is declared before the structure.

#include "deliveryaddress.h"
#include "pizza.h"

#include "kivo/drovik/typedeserializer.h"
#include "kivo/drovik/typeserializer.h"

namespace Kivo
{
namespace Drovik
{

template <> class TypeSerializer<Pizzeria::ExtTopping>
{
public:
    static void serialize(const std::string& name, const Pizzeria::ExtTopping& value, Serializer& serializer);
    static void serializeImpl(const Pizzeria::ExtTopping& value, Serializer& serializer);
};

template <> class TypeDeserializer<Pizzeria::ExtTopping>
{
public:
    static bool deserialize(const std::string& name, bool isMandatory, Deserializer& deserializer,
                            Pizzeria::ExtTopping& value);
    static void deserializeImpl(Deserializer& deserializer, Pizzeria::ExtTopping& value);
};

template <> class TypeSerializer<Pizzeria::PizzaDetails>
{
public:
    static void serialize(const std::string& name, const Pizzeria::PizzaDetails& value,
                          Serializer& serializer);
    static void serializeImpl(const Pizzeria::PizzaDetails& value, Serializer& serializer);
};

template <> class TypeDeserializer<Pizzeria::PizzaDetails>
{
public:
    static bool deserialize(const std::string& name, bool isMandatory, Deserializer& deserializer,
                            Pizzeria::PizzaDetails& value);
    static void deserializeImpl(Deserializer& deserializer, Pizzeria::PizzaDetails& value);
};

template <> class TypeSerializer<Pizzeria::Pizza>
{
public:
    static void serialize(const std::string& name, const Pizzeria::Pizza& value, Serializer& serializer);
    static void serializeImpl(const Pizzeria::Pizza& value, Serializer& serializer);
};

template <> class TypeDeserializer<Pizzeria::Pizza>
{
public:
    static bool deserialize(const std::string& name, bool isMandatory, Deserializer& deserializer,
                            Pizzeria::Pizza& value);
    static void deserializeImpl(Deserializer& deserializer, Pizzeria::Pizza& value);
};

template <> class TypeSerializer<Pizzeria::DeliveryAddressDetails>
{
public:
    static void serialize(const std::string& name, const Pizzeria::DeliveryAddressDetails& value,
                          Serializer& serializer);
    static void serializeImpl(const Pizzeria::DeliveryAddressDetails& value, Serializer& serializer);
};

template <> class TypeSerializer<Pizzeria::DeliveryAddress>
{
public:
    static void serialize(const std::string& name, const Pizzeria::DeliveryAddress& value,
                          Serializer& serializer);
    static void serializeImpl(const Pizzeria::DeliveryAddress& value, Serializer& serializer);
};

} // namespace Drovik
} // namespace Kivo

#endif
