#include "pizzeriaserializers.h"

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

// Writes a structure named name whose members writeMembers writes.
template <class T> void writeStruct(const std::string& name, const T& value, Serializer& serializer)
{
    serializer.serializeStructBegin(name);
    TypeSerializer<T>::serializeImpl(value, serializer);
    serializer.serializeStructEnd(name);
}

// Reads a structure named name; an absent one leaves value untouched.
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

// The wire names of Topping's own members, shared by both directions.
const std::string* toppingNames()
{
    StaticInitGuard guard;
    static const std::string NAMES[] = {"name", "price", ""};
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
    StaticInitGuard guard;
    static const std::string NAMES[] = {"addInfo", ""};
    guard.release();
    writeMember(baseNames[0], value.getName(), serializer);
    writeMember(baseNames[1], value.getPrice(), serializer);
    writeMember(NAMES[0], value.getAddInfo(), serializer);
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
    StaticInitGuard guard;
    static const std::string NAMES[] = {"addInfo", ""};
    guard.release();
    Pizzeria::Topping& base = value;
    readMember(baseNames[0], true, deserializer, base, &Pizzeria::Topping::setName);
    readMember(baseNames[1], true, deserializer, base, &Pizzeria::Topping::setPrice);
    readMember(NAMES[0], true, deserializer, value, &Pizzeria::ExtTopping::setAddInfo);
}

namespace
{

const std::string* pizzaDetailsNames()
{
    StaticInitGuard guard;
    static const std::string NAMES[] = {"calories", "carboHydrates", "percentFat", ""};
    return NAMES;
}

} // namespace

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
    writeMember(names[0], value.calories, serializer);
    writeMember(names[1], value.carboHydrates, serializer);
    writeMember(names[2], value.percentFat, serializer);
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
    const std::string* names = pizzaDetailsNames();
    TypeDeserializer<double>::deserialize(names[0], true, deserializer, value.calories);
    TypeDeserializer<double>::deserialize(names[1], true, deserializer, value.carboHydrates);
    TypeDeserializer<double>::deserialize(names[2], true, deserializer, value.percentFat);
}

namespace
{

const std::string* pizzaNames()
{
    StaticInitGuard guard;
    static const std::string NAMES[] = {"basePrice", "details", "name", "toppings", ""};
    return NAMES;
}

} // namespace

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
    readMember(names[3], true, deserializer, value, &Pizzeria::Pizza::setToppings);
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
    writeMember(NAMES[0], value.milesAway, serializer);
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
