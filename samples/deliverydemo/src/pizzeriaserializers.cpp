// The members of this program's structures, in the service's wire order.

#include "pizzeriaserializers.h"

#include "kivo/samples/pizzeriawire.h"

namespace Kivo
{
namespace Drovik
{

namespace Wire = Kivo::Samples::PizzeriaWire;

// Writes the members only; writeStructure() puts the structure's begin and end around them.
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

// The names and the fields are paired by index, and the wire order isn't the declaration order:
// carboHydrates comes second and percentFat third. Swapping two lines here would change the order
// sent, while swapping only the fields would send values under the wrong names.
void TypeSerializer<Pizzeria::PizzaDetails>::serializeImpl(const Pizzeria::PizzaDetails& value,
                                                           Serializer& serializer)
{
    const std::string* names = Wire::pizzaDetailsNames();
    Kivo::Samples::writeMember(names[0], value.calories, serializer);
    Kivo::Samples::writeMember(names[1], value.carboHydrates, serializer);
    Kivo::Samples::writeMember(names[2], value.percentFat, serializer);
}

void TypeDeserializer<Pizzeria::PizzaDetails>::deserializeImpl(Deserializer& deserializer,
                                                               Pizzeria::PizzaDetails& value)
{
    // A plain structure: its fields are read in place.
    const std::string* names = Wire::pizzaDetailsNames();
    // The indexes must match those of the serializer above. The fields are mandatory and go
    // straight into value, so if a later one fails, the earlier ones have already been changed.
    TypeDeserializer<double>::deserialize(names[0], true, deserializer, value.calories);
    TypeDeserializer<double>::deserialize(names[1], true, deserializer, value.carboHydrates);
    TypeDeserializer<double>::deserialize(names[2], true, deserializer, value.percentFat);
}

void TypeSerializer<Pizzeria::Pizza>::serializeImpl(const Pizzeria::Pizza& value, Serializer& serializer)
{
    Wire::writePizza(value, serializer);
}

// Fills an existing pizza instead of building a new one, which is why toppings missing from a
// reply leave the old ones in place.
void TypeDeserializer<Pizzeria::Pizza>::deserializeImpl(Deserializer& deserializer, Pizzeria::Pizza& value)
{
    Wire::readPizza(deserializer, value, true);
}

// Has no reading counterpart, as addresses are only ever sent by these operations.
void TypeSerializer<Pizzeria::DeliveryAddressDetails>::serializeImpl(
    const Pizzeria::DeliveryAddressDetails& value, Serializer& serializer)
{
    Kivo::Samples::writeMember(Wire::deliveryAddressDetailsNames()[0], value.milesAway, serializer);
}

void TypeSerializer<Pizzeria::DeliveryAddress>::serializeImpl(const Pizzeria::DeliveryAddress& value,
                                                              Serializer& serializer)
{
    Wire::writeDeliveryAddress(value, serializer);
}

} // namespace Drovik
} // namespace Kivo
