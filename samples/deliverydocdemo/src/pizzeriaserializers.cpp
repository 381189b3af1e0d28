#include "pizzeriaserializers.h"

#include "deliverydocdemosettings.h"

#include "kivo/drovik/staticinitguard.h"
#include "kivo/samples/structmembers.h"

using Kivo::Samples::readMember;
using Kivo::Samples::writeMember;

namespace Kivo
{
namespace Drovik
{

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

// The wire names of Topping's own members, shared by both directions.
const std::string* toppingNames()
{
    StaticInitGuard guard;
    static const std::string NAMES[] = {"name", "price", ""};
    return NAMES;
}

const std::string* extToppingNames()
{
    StaticInitGuard guard;
    static const std::string NAMES[] = {"addInfo", ""};
    return NAMES;
}

const std::string* pizzaDetailsNames()
{
    StaticInitGuard guard;
    static const std::string NAMES[] = {"calories", "carboHydrates", "percentFat", ""};
    return NAMES;
}

const std::string* pizzaNames()
{
    StaticInitGuard guard;
    static const std::string NAMES[] = {"basePrice", "details", "name", "toppings", ""};
    return NAMES;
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
    const std::string* baseNames = toppingNames();
    const std::string* names = extToppingNames();
    writeMember(baseNames[0], value.getName(), serializer);
    writeMember(baseNames[1], value.getPrice(), serializer);
    writeMember(names[0], value.getAddInfo(), serializer);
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
    const std::string* baseNames = toppingNames();
    const std::string* names = extToppingNames();
    Pizzeria::Topping& base = value;
    readMember(baseNames[0], true, deserializer, base, &Pizzeria::Topping::setName);
    readMember(baseNames[1], true, deserializer, base, &Pizzeria::Topping::setPrice);
    readMember(names[0], true, deserializer, value, &Pizzeria::ExtTopping::setAddInfo);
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
    const std::string* names = pizzaDetailsNames();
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
    const std::string* names = pizzaDetailsNames();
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
    const std::string* names = pizzaNames();
    writeMember(names[0], value.getBasePrice(), serializer);
    writeMember(names[1], value.getDetails(), serializer);
    writeMember(names[2], value.getName(), serializer);
    writeMember(names[3], value.getToppings(), serializer);
}

bool TypeDeserializer<Pizzeria::Pizza>::deserialize(const std::string& name, bool isMandatory,
                                                    Deserializer& deserializer, Pizzeria::Pizza& value)
{
    return readStruct(name, isMandatory, deserializer, value);
}

void TypeDeserializer<Pizzeria::Pizza>::deserializeImpl(Deserializer& deserializer, Pizzeria::Pizza& value)
{
    const std::string* names = pizzaNames();
    readMember(names[0], true, deserializer, value, &Pizzeria::Pizza::setBasePrice);
    readMember(names[1], true, deserializer, value, &Pizzeria::Pizza::setDetails);
    readMember(names[2], true, deserializer, value, &Pizzeria::Pizza::setName);
    // A pizza without toppings may leave them out.
    readMember(names[3], false, deserializer, value, &Pizzeria::Pizza::setToppings);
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
    StaticInitGuard guard;
    static const std::string NAMES[] = {"cityName",   "details", "houseNo", "state", "streetName",
                                        "personName", "phoneNo", "zip",     ""};
    guard.release();
    writeMember(NAMES[0], value.getCityName(), serializer);
    writeMember(NAMES[1], value.getDetails(), serializer);
    writeMember(NAMES[2], value.getHouseNo(), serializer);
    writeMember(NAMES[3], value.getState(), serializer);
    writeMember(NAMES[4], value.getStreetName(), serializer);
    writeMember(NAMES[5], value.getPersonName(), serializer);
    writeMember(NAMES[6], value.getPhoneNo(), serializer);
    writeMember(NAMES[7], value.getZip(), serializer);
}

} // namespace Drovik
} // namespace Kivo
