/*
 * Completes the two concrete proxies, whose constructors hand the object id and the target
 * namespace to PizzaProxyOf, where the operations are.
 */
#include "pizzadeliveryserviceproxy.h"

#include "deliverydemosettings.h"

namespace Pizzeria
{

// Copying from another source file is fine here: that pointer is constant-initialized, before any
// dynamic initialization runs.
const std::string PizzaDeliveryServiceProxy::DEFAULT_NS(DeliveryDemoSettings::TARGET_NAMESPACE);
const std::string PizzaPickupServiceProxy::DEFAULT_NS(DeliveryDemoSettings::TARGET_NAMESPACE);

PizzaDeliveryServiceProxy::PizzaDeliveryServiceProxy(const std::string& objectId)
    : PizzaProxyOf<IPizzaDeliveryService>(objectId, DEFAULT_NS)
{
}

PizzaDeliveryServiceProxy::~PizzaDeliveryServiceProxy() = default;

PizzaPickupServiceProxy::PizzaPickupServiceProxy(const std::string& objectId)
    : PizzaProxyOf<IPizzaPickupService>(objectId, DEFAULT_NS)
{
}

PizzaPickupServiceProxy::~PizzaPickupServiceProxy() = default;

} // namespace Pizzeria
