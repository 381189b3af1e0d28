/*
 * Gives the interface its type name, built on first use.
 */
#include "ipizzadeliveryservice.h"

namespace Pizzeria
{

const std::string& IPizzaDeliveryService::drovik__typeId()
{
    static const std::string typeId("PizzaDeliveryService");
    return typeId;
}

} // namespace Pizzeria
