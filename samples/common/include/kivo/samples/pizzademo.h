#ifndef KIVO_SAMPLES_PIZZADEMO_H
#define KIVO_SAMPLES_PIZZADEMO_H

// What both pizza clients do around their calls: the built-in delivery
// address, the check that the menu holds the pizza they order, and the
// delivery time's line.

#include "kivo/datetime.h"
#include "kivo/datetimeformatter.h"
#include "kivo/exception.h"
#include "kivo/numberformatter.h"

#include <cstddef>
#include <iostream>

namespace Kivo
{
namespace Samples
{
namespace PizzaDemo
{

// The pizza ordered: the third on the menu.
const std::size_t ORDERED_PIZZA = 2;

// Set through the setters in this order; the distance stays 0.
template <class DeliveryAddress> DeliveryAddress deliveryAddress()
{
    DeliveryAddress address;
    address.setPersonName("Jane Doe");
    address.setStreetName("Walnut Street");
    address.setHouseNo(4231);
    address.setCityName("Springfield");
    address.setZip("76543");
    address.setState("NT");
    address.setPhoneNo("(939) 123 4567");
    return address;
}

// A menu too short for the order is an error, not an access past its end.
inline void requireOrderedPizza(std::size_t pizzasOffered)
{
    if (pizzasOffered <= ORDERED_PIZZA)
        throw Kivo::DataException("The service offers too few pizzas to order the third one",
                                  Kivo::NumberFormatter::format(pizzasOffered) + " offered");
}

// An empty line, then "Delivery Time: " and the time in UTC.
inline void printDeliveryTime(const Kivo::DateTime& deliveryTime)
{
    std::cout << std::endl
              << "Delivery Time: "
              << Kivo::DateTimeFormatter::format(deliveryTime, "%Y-%m-%d %H:%M:%S",
                                                 Kivo::DateTimeFormatter::UTC)
              << std::endl;
}

} // namespace PizzaDemo
} // namespace Samples
} // namespace Kivo

#endif
