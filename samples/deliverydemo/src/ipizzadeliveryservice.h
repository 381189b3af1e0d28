#ifndef PIZZERIA_IPIZZADELIVERYSERVICE_H
#define PIZZERIA_IPIZZADELIVERYSERVICE_H

#include "deliveryaddress.h"
#include "pizza.h"

#include "kivo/datetime.h"
#include "kivo/refcountedobject.h"
#include "kivo/timespan.h"

#include <set>
#include <string>
#include <vector>

namespace Pizzeria
{

// The remote-object interface of the pizza delivery service. Operations
// that return a reference return one to a result the proxy keeps; it stays
// valid until the next call of the same operation on that proxy.
class IPizzaDeliveryService : public virtual Kivo::RefCountedObject
{
public:
    // "PizzaDeliveryService".
    static const std::string& drovik__typeId();

    virtual const Pizza& getAnyPizza() = 0;
    virtual const ExtTopping& getMostPopularTopping() = 0;
    // In ascending order, each name once.
    virtual const std::set<std::string>& getPizzaNames() = 0;
    virtual const std::vector<Pizza>& getPizzas() = 0;
    virtual const std::vector<ExtTopping>& getToppings() = 0;
    virtual Kivo::Timespan getWaitTime() = 0;
    // The time at which the pizza will be delivered.
    virtual Kivo::DateTime order(const Pizza& pizza, const DeliveryAddress& deliverTo) = 0;

protected:
    ~IPizzaDeliveryService() override = default;
};

// The pickup service: the delivery service plus ordering for pickup.
class IPizzaPickupService : public IPizzaDeliveryService
{
public:
    // "PizzaPickupService".
    static const std::string& drovik__typeId();

    // The time at which the pizza can be picked up.
    virtual Kivo::DateTime orderForSelfPickup(const Pizza& pizza, const std::string& phoneNumber) = 0;

protected:
    ~IPizzaPickupService() override = default;
};

} // namespace Pizzeria

#endif
