/*
 * Gives the two interfaces their type names as function-local statics, built on first use, so
 * returned references stay valid.
 */
#include "ipizzadeliveryservice.h"

namespace Pizzeria
{

const std::string& IPizzaDeliveryService::drovik__typeId()
{
    static const std::string typeId("PizzaDeliveryService");
    return typeId;
}

const std::string& IPizzaPickupService::drovik__typeId()
{
    static const std::string typeId("PizzaPickupService");
    return typeId;
}

} // namespace Pizzeria
