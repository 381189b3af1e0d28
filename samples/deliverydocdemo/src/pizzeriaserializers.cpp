// The members of this program's structures, in the service's wire order.

#include "pizzeriaserializers.h"

#include "kivo/samples/pizzeriawire.h"

namespace Kivo
{
namespace Drovik
{

namespace Wire = Kivo::Samples::PizzeriaWire;
using Kivo::Samples::readMember;
using Kivo::Samples::writeMember;

// When reached through writeStructure, the structure's element is already open and the target
// namespace pushed, so a serializeImpl must write the members and nothing else.
void TypeSerializer<Pizzeria::ExtTopping>::serializeImpl(const Pizzeria::ExtTopping& value,
                                                         Serializer& serializer)
{
    Wire::writeExtTopping(value, serializer);
}

void TypeDeserializer<Pizzeria::ExtTopping>::deserializeImpl(Deserializer& deserializer,
                                                             Pizzeria::ExtTopping& value)
{
    Wire::readExtTopping<Pizzeria::Topping>(deserializer, value);
}

void TypeSerializer<Pizzeria::PizzaDetails>::serializeImpl(const Pizzeria::PizzaDetails& value,
                                                           Serializer& serializer)
{
    // The position in the name table ties a name to its value: 0 is calories, 1 carbohydrates, 2
    // percent fat. The reader below has to use the same positions in the same order.
    const std::string* names = Wire::pizzaDetailsNames();
    writeMember(names[0], value.getCalories(), serializer);
    writeMember(names[1], value.getCarboHydrates(), serializer);
    writeMember(names[2], value.getPercentFat(), serializer);
}

void TypeDeserializer<Pizzeria::PizzaDetails>::deserializeImpl(Deserializer& deserializer,
                                                               Pizzeria::PizzaDetails& value)
{
    const std::string* names = Wire::pizzaDetailsNames();
    // Each member is stored through its setter as soon as it is read, so an exception at a later
    // member leaves the earlier ones already changed in value.
    readMember(names[0], true, deserializer, value, &Pizzeria::PizzaDetails::setCalories);
    readMember(names[1], true, deserializer, value, &Pizzeria::PizzaDetails::setCarboHydrates);
    readMember(names[2], true, deserializer, value, &Pizzeria::PizzaDetails::setPercentFat);
}

void TypeSerializer<Pizzeria::Pizza>::serializeImpl(const Pizzeria::Pizza& value, Serializer& serializer)
{
    Wire::writePizza(value, serializer);
}

// Toppings already in value stay when the element is absent, so a reused object keeps its old
// ones. A missing name, in contrast, throws MissingParamException after the base price has been
// stored.
void TypeDeserializer<Pizzeria::Pizza>::deserializeImpl(Deserializer& deserializer, Pizzeria::Pizza& value)
{
    // A pizza without toppings may leave them out.
    Wire::readPizza(deserializer, value, false);
}

// The two address types have only a writer here: an order sends an address, and none of the reply
// classes holds one.
void TypeSerializer<Pizzeria::DeliveryAddressDetails>::serializeImpl(
    const Pizzeria::DeliveryAddressDetails& value, Serializer& serializer)
{
    Kivo::Samples::writeMember(Wire::deliveryAddressDetailsNames()[0], value.getMilesAway(), serializer);
}

void TypeSerializer<Pizzeria::DeliveryAddress>::serializeImpl(const Pizzeria::DeliveryAddress& value,
                                                              Serializer& serializer)
{
    Wire::writeDeliveryAddress(value, serializer);
}

} // namespace Drovik
} // namespace Kivo
