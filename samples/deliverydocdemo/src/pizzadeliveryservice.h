/*
 * Declares the service's operations as two abstract classes with the same seven signatures. They
 * share no base, so an object of one cannot be passed as the other, and a changed operation has to
 * be changed in both.
 */
#ifndef PIZZERIA_DOC_PIZZADELIVERYSERVICE_H
#define PIZZERIA_DOC_PIZZADELIVERYSERVICE_H

#include "deliveryaddress.h"
#include "pizza.h"

#include "kivo/datetime.h"

#include <string>
#include <vector>

namespace Pizzeria
{

// The pizza delivery service; each operation writes its result into its
// last parameter.
class PizzaDeliveryService
{
public:
    virtual ~PizzaDeliveryService() = default;

    virtual void getAnyPizza(Pizza& result) = 0;
    virtual void getMostPopularTopping(ExtTopping& result) = 0;
    virtual void getPizzaNames(std::vector<std::string>& result) = 0;
    virtual void getPizzas(std::vector<Pizza>& result) = 0;
    virtual void getToppings(std::vector<ExtTopping>& result) = 0;
    virtual void getWaitTime(Kivo::Int64& result) = 0;
    // Address and pizza are read only; the time is the one argument an implementation can change.
    virtual void order(const DeliveryAddress& deliverTo, const Pizza& pizza, Kivo::DateTime& result) = 0;
};

// The same service as offered over SOAP 1.2.
class PizzaDeliveryService12
{
public:
    virtual ~PizzaDeliveryService12() = default;

    // Since the signatures match, a class derived from both interfaces can serve both with a
    // single override of each operation.
    virtual void getAnyPizza(Pizza& result) = 0;
    virtual void getMostPopularTopping(ExtTopping& result) = 0;
    virtual void getPizzaNames(std::vector<std::string>& result) = 0;
    virtual void getPizzas(std::vector<Pizza>& result) = 0;
    virtual void getToppings(std::vector<ExtTopping>& result) = 0;
    virtual void getWaitTime(Kivo::Int64& result) = 0;
    virtual void order(const DeliveryAddress& deliverTo, const Pizza& pizza, Kivo::DateTime& result) = 0;
};

} // namespace Pizzeria

#endif
