#ifndef PIZZERIA_PIZZADELIVERYSERVICEPROXY_H
#define PIZZERIA_PIZZADELIVERYSERVICEPROXY_H

#include "ipizzadeliveryservice.h"
#include "pizzadeliverycalls.h"

#include "kivo/drovik/proxy.h"
#include "kivo/samples/clientfamily.h"

namespace Pizzeria
{

// The delivery operations of a proxy whose interface is TInterface (the
// delivery or the pickup service), made by PizzaDeliveryCalls: see there
// what is reused and for how long.
template <class TInterface> class PizzaProxyOf : public TInterface, public Kivo::Drovik::Proxy
{
public:
    const std::string& drovik__typeId() const override { return TInterface::drovik__typeId(); }

    const Pizza& getAnyPizza() override { return _calls.getAnyPizza(); }
    const ExtTopping& getMostPopularTopping() override { return _calls.getMostPopularTopping(); }
    const std::set<std::string>& getPizzaNames() override { return _calls.getPizzaNames(); }
    const std::vector<Pizza>& getPizzas() override { return _calls.getPizzas(); }
    const std::vector<ExtTopping>& getToppings() override { return _calls.getToppings(); }
    Kivo::Timespan getWaitTime() override { return _calls.getWaitTime(); }
    Kivo::DateTime order(const Pizza& pizza, const DeliveryAddress& deliverTo) override
    {
        return _calls.order(pizza, deliverTo);
    }

    // Shortens or lengthens how long results are reused (tests).
    void setCacheLifetimes(long listsMilliseconds, long waitTimeMilliseconds)
    {
        _calls.setCacheLifetimes(listsMilliseconds, waitTimeMilliseconds);
    }

protected:
    PizzaProxyOf(const std::string& objectId, const std::string& namespaceURI)
        : Kivo::Drovik::Proxy(objectId), _calls(*this, this->drovik__mutex(), namespaceURI)
    {
    }
    ~PizzaProxyOf() override = default;

    PizzaDeliveryCalls _calls;
};

// The client side of the pizza delivery service.
class PizzaDeliveryServiceProxy : public PizzaProxyOf<IPizzaDeliveryService>
{
public:
    explicit PizzaDeliveryServiceProxy(const std::string& objectId);

protected:
    ~PizzaDeliveryServiceProxy() override;

private:
    static const std::string DEFAULT_NS;
};

// The client side of the pickup service: the delivery operations, ordering
// for pickup, and setting the service's wait time.
class PizzaPickupServiceProxy : public PizzaProxyOf<IPizzaPickupService>
{
public:
    explicit PizzaPickupServiceProxy(const std::string& objectId);

    Kivo::DateTime orderForSelfPickup(const Pizza& pizza, const std::string& phoneNumber) override
    {
        return _calls.orderForSelfPickup(pizza, phoneNumber);
    }
    void setWaitTime(const Kivo::Timespan& span) { _calls.setWaitTime(span); }

protected:
    ~PizzaPickupServiceProxy() override;

private:
    static const std::string DEFAULT_NS;
};

class PizzaDeliveryServiceProxyFactory : public Kivo::Samples::ProxyFactoryOf<PizzaDeliveryServiceProxy>
{
};

class PizzaPickupServiceProxyFactory : public Kivo::Samples::ProxyFactoryOf<PizzaPickupServiceProxy>
{
};

// Finds the delivery service; its first use registers the proxy factory
// under "PizzaDeliveryService".
class PizzaDeliveryServiceClientHelper
    : public Kivo::Samples::ClientHelperOf<IPizzaDeliveryService, PizzaDeliveryServiceProxyFactory>
{
};

// Finds the pickup service; its first use registers the proxy factory
// under "PizzaPickupService".
class PizzaPickupServiceClientHelper
    : public Kivo::Samples::ClientHelperOf<IPizzaPickupService, PizzaPickupServiceProxyFactory>
{
};

} // namespace Pizzeria

#endif
