#ifndef PIZZERIA_DOC_PIZZADELIVERYSERVICEPROXY_H
#define PIZZERIA_DOC_PIZZADELIVERYSERVICEPROXY_H

#include "ipizzadeliveryservice.h"

#include "kivo/drovik/proxy.h"
#include "kivo/samples/clientfamily.h"

namespace Pizzeria
{

// The client side of the pizza delivery service in document style: every
// call is one request with the SOAP action made of the target namespace
// and the operation name; the result lands in the caller's variable.
// Nothing is kept between calls and nothing is locked: calls on one proxy
// must not overlap.
class PizzaDeliveryServiceProxy : public IPizzaDeliveryService, public Kivo::Drovik::Proxy
{
public:
    explicit PizzaDeliveryServiceProxy(const std::string& objectId);

    const std::string& drovik__typeId() const override;

    void getAnyPizza(Pizza& result) override;
    void getMostPopularTopping(ExtTopping& result) override;
    void getPizzaNames(std::vector<std::string>& result) override;
    void getPizzas(std::vector<Pizza>& result) override;
    void getToppings(std::vector<ExtTopping>& result) override;
    void getWaitTime(Kivo::Int64& result) override;
    void order(const DeliveryAddress& deliverTo, const Pizza& pizza, Kivo::DateTime& result) override;

protected:
    ~PizzaDeliveryServiceProxy() override;

private:
    static const std::string DEFAULT_NS;
};

class PizzaDeliveryServiceProxyFactory : public Kivo::Samples::ProxyFactoryOf<PizzaDeliveryServiceProxy>
{
};

// Finds the delivery service; its first use registers the proxy factory
// under "PizzaDeliveryService".
class PizzaDeliveryServiceClientHelper
    : public Kivo::Samples::ClientHelperOf<IPizzaDeliveryService, PizzaDeliveryServiceProxyFactory>
{
};

} // namespace Pizzeria

#endif
