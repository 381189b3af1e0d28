#ifndef PIZZERIA_DOC_IPIZZADELIVERYSERVICE_H
#define PIZZERIA_DOC_IPIZZADELIVERYSERVICE_H

#include "deliveryaddress.h"
#include "pizza.h"

#include "kivo/datetime.h"
#include "kivo/refcountedobject.h"

#include <string>
#include <vector>

namespace Pizzeria
{

// The remote-object interface of the pizza delivery service. Each
// operation writes its result into its last parameter; a failure part-way
// through reading a result may leave it partly filled.
class IPizzaDeliveryService : public virtual Kivo::RefCountedObject
{
public:
    // "PizzaDeliveryService".
    static const std::string& drovik__typeId();

    virtual void getAnyPizza(Pizza& result) = 0;
    virtual void getMostPopularTopping(ExtTopping& result) = 0;
    // In the order received, duplicates kept.
    virtual void getPizzaNames(std::vector<std::string>& result) = 0;
    virtual void getPizzas(std::vector<Pizza>& result) = 0;
    virtual void getToppings(std::vector<ExtTopping>& result) = 0;
    // As the service sends it.
    virtual void getWaitTime(Kivo::Int64& result) = 0;
    virtual void order(const DeliveryAddress& deliverTo, const Pizza& pizza, Kivo::DateTime& result) = 0;

protected:
    ~IPizzaDeliveryService() override = default;
};

} // namespace Pizzeria

#endif
