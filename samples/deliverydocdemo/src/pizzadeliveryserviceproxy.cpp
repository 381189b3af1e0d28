/*
 * Turns each call on the service interface into one request and reads the reply into the caller's
 * variable. The operations follow one pattern: build the fixed names once, then hand callOperation
 * the namespace, action, request and reply names, a writer for the parameters and a reader for the
 * result. Just order has parameters to write; the others pass noValues. The fixed strings are the
 * only state the methods share or keep here.
 */
#include "pizzadeliveryserviceproxy.h"

#include "deliverydocdemosettings.h"
#include "pizzeriaserializers.h"

#include "kivo/drovik/staticinitguard.h"
#include "kivo/samples/operationcall.h"

using Kivo::Drovik::Deserializer;
using Kivo::Drovik::Serializer;
using Kivo::Drovik::StaticInitGuard;
using Kivo::Drovik::TypeSerializer;

namespace Pizzeria
{

using Kivo::Samples::noValues;
using Kivo::Samples::readValue;

// The source is a pointer to a literal, set before any dynamic initialisation, so the order of the
// files does not matter. This string is itself built dynamically, so no operation may be called
// from another file's static initialisers.
const std::string PizzaDeliveryServiceProxy::DEFAULT_NS(DeliveryDocDemoSettings::TARGET_NAMESPACE);

PizzaDeliveryServiceProxy::PizzaDeliveryServiceProxy(const std::string& objectId)
    : Kivo::Drovik::Proxy(objectId)
{
}

// Protected in the class, so code outside can neither delete a proxy directly nor create one on
// the stack.
PizzaDeliveryServiceProxy::~PizzaDeliveryServiceProxy() = default;

const std::string& PizzaDeliveryServiceProxy::drovik__typeId() const
{
    // The qualification matters: without it the name would find this method again and recurse
    // without end.
    return IPizzaDeliveryService::drovik__typeId();
}

void PizzaDeliveryServiceProxy::getAnyPizza(Pizza& result)
{
    // Covers the building of the statics below and is released before the request, so it is not
    // held while waiting for the reply.
    StaticInitGuard DROVIK__NAMES__GUARD;
    static const std::string DROVIK__NAMES[] = {"getAnyPizza", "return"};
    static const std::string DROVIK__REPLY_NAME("getAnyPizzaReply");
    // The namespace already ends in a slash, so plain joining gives an action ending in
    // "pizzeria/getAnyPizza".
    static const std::string ACTION(DEFAULT_NS + "getAnyPizza");
    DROVIK__NAMES__GUARD.release();
    // The first name is the request element, the second the element that holds the result.
    Kivo::Samples::callOperation(*this, DEFAULT_NS, &ACTION, DROVIK__NAMES[0], DROVIK__REPLY_NAME, noValues,
                                 readValue(DROVIK__NAMES[1], result));
}

void PizzaDeliveryServiceProxy::getMostPopularTopping(ExtTopping& result)
{
    StaticInitGuard DROVIK__NAMES__GUARD;
    static const std::string DROVIK__NAMES[] = {"getMostPopularTopping", "return"};
    static const std::string DROVIK__REPLY_NAME("getMostPopularToppingReply");
    // Static because its address is passed on; the string outlives the call.
    static const std::string ACTION(DEFAULT_NS + "getMostPopularTopping");
    DROVIK__NAMES__GUARD.release();
    Kivo::Samples::callOperation(*this, DEFAULT_NS, &ACTION, DROVIK__NAMES[0], DROVIK__REPLY_NAME, noValues,
                                 readValue(DROVIK__NAMES[1], result));
}

void PizzaDeliveryServiceProxy::getPizzaNames(std::vector<std::string>& result)
{
    // The statics belong to their function, so the same names can be used in each operation
    // without clashing.
    StaticInitGuard DROVIK__NAMES__GUARD;
    static const std::string DROVIK__NAMES[] = {"getPizzaNames", "return"};
    static const std::string DROVIK__REPLY_NAME("getPizzaNamesReply");
    static const std::string ACTION(DEFAULT_NS + "getPizzaNames");
    DROVIK__NAMES__GUARD.release();
    // A list is read under the same "return" name as a single value; the type of the result makes
    // the difference.
    Kivo::Samples::callOperation(*this, DEFAULT_NS, &ACTION, DROVIK__NAMES[0], DROVIK__REPLY_NAME, noValues,
                                 readValue(DROVIK__NAMES[1], result));
}

void PizzaDeliveryServiceProxy::getPizzas(std::vector<Pizza>& result)
{
    StaticInitGuard DROVIK__NAMES__GUARD;
    static const std::string DROVIK__NAMES[] = {"getPizzas", "return"};
    static const std::string DROVIK__REPLY_NAME("getPizzasReply");
    static const std::string ACTION(DEFAULT_NS + "getPizzas");
    DROVIK__NAMES__GUARD.release();
    Kivo::Samples::callOperation(*this, DEFAULT_NS, &ACTION, DROVIK__NAMES[0], DROVIK__REPLY_NAME, noValues,
                                 readValue(DROVIK__NAMES[1], result));
}

void PizzaDeliveryServiceProxy::getToppings(std::vector<ExtTopping>& result)
{
    StaticInitGuard DROVIK__NAMES__GUARD;
    static const std::string DROVIK__NAMES[] = {"getToppings", "return"};
    static const std::string DROVIK__REPLY_NAME("getToppingsReply");
    static const std::string ACTION(DEFAULT_NS + "getToppings");
    DROVIK__NAMES__GUARD.release();
    Kivo::Samples::callOperation(*this, DEFAULT_NS, &ACTION, DROVIK__NAMES[0], DROVIK__REPLY_NAME, noValues,
                                 readValue(DROVIK__NAMES[1], result));
}

// The number is passed on as read, with no conversion of units.
void PizzaDeliveryServiceProxy::getWaitTime(Kivo::Int64& result)
{
    StaticInitGuard DROVIK__NAMES__GUARD;
    static const std::string DROVIK__NAMES[] = {"getWaitTime", "return"};
    static const std::string DROVIK__REPLY_NAME("getWaitTimeReply");
    static const std::string ACTION(DEFAULT_NS + "getWaitTime");
    DROVIK__NAMES__GUARD.release();
    Kivo::Samples::callOperation(*this, DEFAULT_NS, &ACTION, DROVIK__NAMES[0], DROVIK__REPLY_NAME, noValues,
                                 readValue(DROVIK__NAMES[1], result));
}

void PizzaDeliveryServiceProxy::order(const DeliveryAddress& deliverTo, const Pizza& pizza,
                                      Kivo::DateTime& result)
{
    StaticInitGuard DROVIK__NAMES__GUARD;
    // Used by index: 0 is the operation, 1 and 2 the parameters, 3 the result. A new parameter put
    // before "return" shifts the index that readValue needs.
    static const std::string DROVIK__NAMES[] = {"order", "deliverTo", "pizza", "return"};
    static const std::string DROVIK__REPLY_NAME("orderReply");
    static const std::string ACTION(DEFAULT_NS + "order");
    DROVIK__NAMES__GUARD.release();
    // The lambda refers to the caller's address and pizza, which stay alive until this call
    // returns.
    Kivo::Samples::callOperation(
        *this, DEFAULT_NS, &ACTION, DROVIK__NAMES[0], DROVIK__REPLY_NAME,
        [&](Serializer& serializer)
        {
            // The address goes out before the pizza, as in the signature; swapping these lines
            // would swap the elements in the request.
            TypeSerializer<DeliveryAddress>::serialize(DROVIK__NAMES[1], deliverTo, serializer);
            TypeSerializer<Pizza>::serialize(DROVIK__NAMES[2], pizza, serializer);
        },
        readValue(DROVIK__NAMES[3], result));
}

} // namespace Pizzeria
