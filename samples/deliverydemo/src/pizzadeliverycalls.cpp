/*
 * Turns each operation into a request through call(), which decodes the reply into a member that
 * the operation then returns. Operations with a limited reuse time ask reusable() first and call
 * keep() after call() has returned, so an exception leaves no mark behind. The cache holds only
 * such marks, keyed by request name; the data is in the members. In the static name arrays the
 * request name comes first, then the parameters in the order they are written.
 */
#include "pizzadeliverycalls.h"

#include "pizzeriaserializers.h"

#include "kivo/drovik/deserializer.h"
#include "kivo/drovik/proxy.h"
#include "kivo/drovik/serializer.h"
#include "kivo/drovik/staticinitguard.h"
#include "kivo/drovik/transport.h"
#include "kivo/samples/operationcall.h"

using Kivo::Drovik::Deserializer;
using Kivo::Drovik::SerializerBase;
using Kivo::Drovik::StaticInitGuard;
using Kivo::Drovik::TypeSerializer;

namespace Pizzeria
{

using Kivo::Samples::noValues;

namespace
{

// Results travel under "return".
template <class T> std::function<void(Deserializer&)> readResult(T& target, bool clearFirst = false)
{
    // The container results set clearFirst, so that a new reply replaces the earlier elements
    // instead of adding to them.
    return Kivo::Samples::readValue(SerializerBase::RETURN_PARAM, target, clearFirst);
}

} // namespace

// Both references are kept, not copied, so the proxy and its mutex must outlive this object.
// PizzaProxyOf ensures that by passing its own base and mutex.
PizzaDeliveryCalls::PizzaDeliveryCalls(Kivo::Drovik::Proxy& proxy, Kivo::FastMutex& orderMutex,
                                       const std::string& namespaceURI)
    : _proxy(proxy), _orderMutex(orderMutex), _namespace(namespaceURI)
{
}

// Takes effect with the next keep(): a mark already stored keeps the lifetime it was added with.
void PizzaDeliveryCalls::setCacheLifetimes(long listsMilliseconds, long waitTimeMilliseconds)
{
    _listsLifetime = listsMilliseconds;
    _waitTimeLifetime = waitTimeMilliseconds;
}

void PizzaDeliveryCalls::call(const std::string& requestName, const std::string& replyName,
                              const Writer& write, const Reader& read)
{
    // The service takes no SOAP action.
    Kivo::Samples::callOperation(_proxy, _namespace, nullptr, requestName, replyName, write, read);
}

// True while an unexpired mark exists for the request; says nothing about the content of the
// member.
bool PizzaDeliveryCalls::reusable(const std::string& requestName) const
{
    return _cache.has(requestName);
}

void PizzaDeliveryCalls::keep(const std::string& requestName, long milliseconds)
{
    // The 0 is a filler value, since only the presence and the expiry of the entry are ever asked
    // for.
    _cache.add(requestName, Kivo::ExpirationDecorator<int>(0, milliseconds));
}

// Asks the service at each call and overwrites the same member, so a reference from an earlier
// call shows the new pizza. The member isn't cleared first: toppings missing from the new reply
// stay from the previous one.
const Pizza& PizzaDeliveryCalls::getAnyPizza()
{
    // Held while the statics below are set up and released before the request, so that it isn't
    // kept during network traffic.
    StaticInitGuard DROVIK__NAMES__GUARD;
    static const std::string DROVIK__NAMES[] = {"getAnyPizza"};
    static const std::string DROVIK__REPLY_NAME("getAnyPizzaReply");
    DROVIK__NAMES__GUARD.release();
    call(DROVIK__NAMES[0], DROVIK__REPLY_NAME, noValues, readResult(_anyPizza));
    return _anyPizza;
}

const ExtTopping& PizzaDeliveryCalls::getMostPopularTopping()
{
    StaticInitGuard DROVIK__NAMES__GUARD;
    static const std::string DROVIK__NAMES[] = {"getMostPopularTopping"};
    static const std::string DROVIK__REPLY_NAME("getMostPopularToppingReply");
    DROVIK__NAMES__GUARD.release();
    call(DROVIK__NAMES[0], DROVIK__REPLY_NAME, noValues, readResult(_mostPopularTopping));
    return _mostPopularTopping;
}

const std::set<std::string>& PizzaDeliveryCalls::getPizzaNames()
{
    StaticInitGuard DROVIK__NAMES__GUARD;
    static const std::string DROVIK__NAMES[] = {"getPizzaNames"};
    static const std::string DROVIK__REPLY_NAME("getPizzaNamesReply");
    DROVIK__NAMES__GUARD.release();
    // While the mark lasts, the member is returned as it is and no request is sent.
    if (reusable(DROVIK__NAMES[0]))
        return _pizzaNames;
    call(DROVIK__NAMES[0], DROVIK__REPLY_NAME, noValues, readResult(_pizzaNames, true));
    // Reached only when call() didn't throw; marking earlier would pass off a failed read as a
    // result to reuse.
    keep(DROVIK__NAMES[0], _listsLifetime);
    return _pizzaNames;
}

const std::vector<Pizza>& PizzaDeliveryCalls::getPizzas()
{
    StaticInitGuard DROVIK__NAMES__GUARD;
    static const std::string DROVIK__NAMES[] = {"getPizzas"};
    static const std::string DROVIK__REPLY_NAME("getPizzasReply");
    DROVIK__NAMES__GUARD.release();
    if (reusable(DROVIK__NAMES[0]))
        return _pizzas;
    call(DROVIK__NAMES[0], DROVIK__REPLY_NAME, noValues, readResult(_pizzas, true));
    keep(DROVIK__NAMES[0], _listsLifetime);
    return _pizzas;
}

const std::vector<ExtTopping>& PizzaDeliveryCalls::getToppings()
{
    StaticInitGuard DROVIK__NAMES__GUARD;
    static const std::string DROVIK__NAMES[] = {"getToppings"};
    static const std::string DROVIK__REPLY_NAME("getToppingsReply");
    DROVIK__NAMES__GUARD.release();
    // A plain flag instead of a cache mark, as this result has no expiry. It is set after the
    // reply was read, so a failed first call is tried again.
    if (_toppingsFetched)
        return _toppings;
    call(DROVIK__NAMES[0], DROVIK__REPLY_NAME, noValues, readResult(_toppings, true));
    _toppingsFetched = true;
    return _toppings;
}

Kivo::Timespan PizzaDeliveryCalls::getWaitTime()
{
    StaticInitGuard DROVIK__NAMES__GUARD;
    static const std::string DROVIK__NAMES[] = {"getWaitTime"};
    static const std::string DROVIK__REPLY_NAME("getWaitTimeReply");
    DROVIK__NAMES__GUARD.release();
    if (reusable(DROVIK__NAMES[0]))
        return _waitTime;
    call(DROVIK__NAMES[0], DROVIK__REPLY_NAME, noValues, readResult(_waitTime));
    keep(DROVIK__NAMES[0], _waitTimeLifetime);
    return _waitTime;
}

// The wire order differs from the parameter order: deliverTo goes before pizza.
Kivo::DateTime PizzaDeliveryCalls::order(const Pizza& pizza, const DeliveryAddress& deliverTo)
{
    StaticInitGuard DROVIK__NAMES__GUARD;
    static const std::string DROVIK__NAMES[] = {"order", "deliverTo", "pizza"};
    static const std::string DROVIK__REPLY_NAME("orderReply");
    DROVIK__NAMES__GUARD.release();
    // Held until after the result is copied out of the member, so another order on the same proxy
    // can't overwrite it in between. Orders for pickup take the same mutex.
    Kivo::FastMutex::ScopedLock lock(_orderMutex);
    call(
        DROVIK__NAMES[0], DROVIK__REPLY_NAME,
        [&](Kivo::Drovik::Serializer& serializer)
        {
            TypeSerializer<DeliveryAddress>::serialize(DROVIK__NAMES[1], deliverTo, serializer);
            TypeSerializer<Pizza>::serialize(DROVIK__NAMES[2], pizza, serializer);
        },
        readResult(_order));
    return _order;
}

Kivo::DateTime PizzaDeliveryCalls::orderForSelfPickup(const Pizza& pizza, const std::string& phoneNumber)
{
    StaticInitGuard DROVIK__NAMES__GUARD;
    static const std::string DROVIK__NAMES[] = {"orderForSelfPickup", "phoneNumber", "pizza"};
    static const std::string DROVIK__REPLY_NAME("orderForSelfPickupReply");
    DROVIK__NAMES__GUARD.release();
    Kivo::FastMutex::ScopedLock lock(_orderMutex);
    call(
        DROVIK__NAMES[0], DROVIK__REPLY_NAME,
        [&](Kivo::Drovik::Serializer& serializer)
        {
            // The phone number precedes the pizza on the wire, the reverse of the parameter order.
            TypeSerializer<std::string>::serialize(DROVIK__NAMES[1], phoneNumber, serializer);
            TypeSerializer<Pizza>::serialize(DROVIK__NAMES[2], pizza, serializer);
        },
        readResult(_orderForSelfPickup));
    return _orderForSelfPickup;
}

// The span travels as a count of microseconds, so 90 seconds are sent as 90000000. The reply
// carries no value, hence the empty reader.
void PizzaDeliveryCalls::setWaitTime(const Kivo::Timespan& span)
{
    StaticInitGuard DROVIK__NAMES__GUARD;
    static const std::string DROVIK__NAMES[] = {"setWaitTime", "span"};
    static const std::string DROVIK__REPLY_NAME("setWaitTimeReply");
    DROVIK__NAMES__GUARD.release();
    call(
        DROVIK__NAMES[0], DROVIK__REPLY_NAME,
        [&](Kivo::Drovik::Serializer& serializer)
        { TypeSerializer<Kivo::Timespan>::serialize(DROVIK__NAMES[1], span, serializer); },
        [](Deserializer&) {});
}

} // namespace Pizzeria
