#ifndef KIVO_SAMPLES_PIZZERIAWIRE_H
#define KIVO_SAMPLES_PIZZERIAWIRE_H

// The members of the pizza service's structures in the service's wire
// order, for the data classes of either pizza client: both define classes
// of the same names whose getters and setters these templates use. Each
// keeps its wire names in a table built at its first use.

#include "kivo/drovik/staticinitguard.h"
#include "kivo/samples/structmembers.h"

#include <string>

namespace Kivo
{
namespace Samples
{
namespace PizzeriaWire
{

// The names of Topping's own members, then of ExtTopping's.
inline const std::string* toppingNames()
{
    Kivo::Drovik::StaticInitGuard guard;
    static const std::string NAMES[] = {"name", "price", ""};
    return NAMES;
}

inline const std::string* extToppingNames()
{
    Kivo::Drovik::StaticInitGuard guard;
    static const std::string NAMES[] = {"addInfo", ""};
    return NAMES;
}

inline const std::string* pizzaNames()
{
    Kivo::Drovik::StaticInitGuard guard;
    static const std::string NAMES[] = {"basePrice", "details", "name", "toppings", ""};
    return NAMES;
}

inline const std::string* pizzaDetailsNames()
{
    Kivo::Drovik::StaticInitGuard guard;
    static const std::string NAMES[] = {"calories", "carboHydrates", "percentFat", ""};
    return NAMES;
}

inline const std::string* deliveryAddressDetailsNames()
{
    Kivo::Drovik::StaticInitGuard guard;
    static const std::string NAMES[] = {"milesAway", ""};
    return NAMES;
}

// Not alphabetical: "state" and "streetName" come before "personName".
inline const std::string* deliveryAddressNames()
{
    Kivo::Drovik::StaticInitGuard guard;
    static const std::string NAMES[] = {"cityName",   "details", "houseNo", "state", "streetName",
                                        "personName", "phoneNo", "zip",     ""};
    return NAMES;
}

// The base class's members first, then the topping's own.
template <class ExtTopping>
void writeExtTopping(const ExtTopping& value, Kivo::Drovik::Serializer& serializer)
{
    const std::string* base = toppingNames();
    const std::string* own = extToppingNames();
    writeMember(base[0], value.getName(), serializer);
    writeMember(base[1], value.getPrice(), serializer);
    writeMember(own[0], value.getAddInfo(), serializer);
}

template <class Topping, class ExtTopping>
void readExtTopping(Kivo::Drovik::Deserializer& deserializer, ExtTopping& value)
{
    const std::string* base = toppingNames();
    const std::string* own = extToppingNames();
    Topping& topping = value;
    readMember(base[0], true, deserializer, topping, &Topping::setName);
    readMember(base[1], true, deserializer, topping, &Topping::setPrice);
    readMember(own[0], true, deserializer, value, &ExtTopping::setAddInfo);
}

template <class Pizza> void writePizza(const Pizza& value, Kivo::Drovik::Serializer& serializer)
{
    const std::string* names = pizzaNames();
    writeMember(names[0], value.getBasePrice(), serializer);
    writeMember(names[1], value.getDetails(), serializer);
    writeMember(names[2], value.getName(), serializer);
    writeMember(names[3], value.getToppings(), serializer);
}

template <class Pizza>
void readPizza(Kivo::Drovik::Deserializer& deserializer, Pizza& value, bool toppingsMandatory)
{
    const std::string* names = pizzaNames();
    readMember(names[0], true, deserializer, value, &Pizza::setBasePrice);
    readMember(names[1], true, deserializer, value, &Pizza::setDetails);
    readMember(names[2], true, deserializer, value, &Pizza::setName);
    readMember(names[3], toppingsMandatory, deserializer, value, &Pizza::setToppings);
}

template <class DeliveryAddress>
void writeDeliveryAddress(const DeliveryAddress& value, Kivo::Drovik::Serializer& serializer)
{
    const std::string* names = deliveryAddressNames();
    writeMember(names[0], value.getCityName(), serializer);
    writeMember(names[1], value.getDetails(), serializer);
    writeMember(names[2], value.getHouseNo(), serializer);
    writeMember(names[3], value.getState(), serializer);
    writeMember(names[4], value.getStreetName(), serializer);
    writeMember(names[5], value.getPersonName(), serializer);
    writeMember(names[6], value.getPhoneNo(), serializer);
    writeMember(names[7], value.getZip(), serializer);
}

} // namespace PizzeriaWire
} // namespace Samples
} // namespace Kivo

#endif
