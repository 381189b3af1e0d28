#ifndef PIZZERIA_PIZZADELIVERYCALLS_H
#define PIZZERIA_PIZZADELIVERYCALLS_H

#include "deliveryaddress.h"
#include "pizza.h"

#include "kivo/datetime.h"
#include "kivo/expirationdecorator.h"
#include "kivo/mutex.h"
#include "kivo/timespan.h"
#include "kivo/uniqueexpirecache.h"

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace Kivo
{
namespace Drovik
{
class Deserializer;
class Proxy;
class Serializer;
} // namespace Drovik
} // namespace Kivo

namespace Pizzeria
{

// The delivery operations as the proxies of both pizza services make them:
// one request per call in the service's namespace, the result read under
// "return" into a member kept here. The name lists and the pizza list are
// reused for 8 hours, the wait time for 5 minutes, the toppings for the
// proxy's lifetime; a call that failed leaves nothing to reuse. Orders run
// under the proxy's mutex. Not for concurrent use, like a transport.
class PizzaDeliveryCalls
{
public:
    static constexpr long LISTS_LIFETIME_MS = 28800000;
    static constexpr long WAIT_TIME_LIFETIME_MS = 300000;

    PizzaDeliveryCalls(Kivo::Drovik::Proxy& proxy, Kivo::FastMutex& orderMutex,
                       const std::string& namespaceURI);

    const Pizza& getAnyPizza();
    const ExtTopping& getMostPopularTopping();
    const std::set<std::string>& getPizzaNames();
    const std::vector<Pizza>& getPizzas();
    const std::vector<ExtTopping>& getToppings();
    Kivo::Timespan getWaitTime();
    Kivo::DateTime order(const Pizza& pizza, const DeliveryAddress& deliverTo);
    Kivo::DateTime orderForSelfPickup(const Pizza& pizza, const std::string& phoneNumber);
    void setWaitTime(const Kivo::Timespan& span);

    // Shortens or lengthens how long results are reused (tests).
    void setCacheLifetimes(long listsMilliseconds, long waitTimeMilliseconds);

private:
    using Writer = std::function<void(Kivo::Drovik::Serializer&)>;
    using Reader = std::function<void(Kivo::Drovik::Deserializer&)>;

    // One request named requestName and its reply replyName: writes the
    // request values, reads the reply values, ends the request only after a
    // complete reply.
    void call(const std::string& requestName, const std::string& replyName, const Writer& write,
              const Reader& read);
    bool reusable(const std::string& requestName) const;
    void keep(const std::string& requestName, long milliseconds);

    Kivo::Drovik::Proxy& _proxy;
    Kivo::FastMutex& _orderMutex;
    const std::string _namespace;
    long _listsLifetime = LISTS_LIFETIME_MS;
    long _waitTimeLifetime = WAIT_TIME_LIFETIME_MS;

    Kivo::UniqueExpireCache<std::string, Kivo::ExpirationDecorator<int>, Kivo::FastMutex, Kivo::FastMutex>
        _cache;
    Pizza _anyPizza;
    ExtTopping _mostPopularTopping;
    std::set<std::string> _pizzaNames;
    std::vector<Pizza> _pizzas;
    bool _toppingsFetched = false;
    std::vector<ExtTopping> _toppings;
    Kivo::Timespan _waitTime;
    Kivo::DateTime _order;
    Kivo::DateTime _orderForSelfPickup;
};

} // namespace Pizzeria

#endif
