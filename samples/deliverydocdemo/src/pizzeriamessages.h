/*
 * Plain value holders for the messages. Requests that carry nothing share one empty base, while
 * replies with a single result share a template that stores it, each named reply adding only a
 * type argument and the inherited constructors. The order request stands apart, with two values of
 * its own. All the setters and value constructors copy what they are given, and the getters hand
 * back references to the stored copy.
 */
#ifndef PIZZERIA_DOC_PIZZERIAMESSAGES_H
#define PIZZERIA_DOC_PIZZERIAMESSAGES_H

// The request and reply elements of the service's operations. The proxy
// writes and reads the same values directly; these describe the messages.

#include "deliveryaddress.h"
#include "pizza.h"

#include "kivo/datetime.h"

#include <string>
#include <vector>

namespace Pizzeria
{

// A request without values.
class EmptyRequest
{
public:
    virtual ~EmptyRequest() = default;
};

// A reply whose one value, the result, is of type T.
template <class T> class ResultReply
{
public:
    ResultReply() = default;
    explicit ResultReply(const T& result) : _result(result) {}
    // Declaring the copy operations and the destructor keeps the compiler from generating moves,
    // so moving a reply copies its result, a whole vector included.
    ResultReply(const ResultReply&) = default;
    ResultReply& operator=(const ResultReply&) = default;
    virtual ~ResultReply() = default;

    // The reference is to the member itself: it ends with the reply, and a later setResult changes
    // what it shows.
    const T& getResult() const { return _result; }
    void setResult(const T& result) { _result = result; }

private:
    // The braces value-initialise the result, so a default-built reply of an arithmetic type such
    // as Kivo::Int64 holds 0 rather than an indeterminate value.
    T _result{};
};

class GetAnyPizzaRequest : public EmptyRequest
{
};
class GetMostPopularToppingRequest : public EmptyRequest
{
};
class GetPizzaNamesRequest : public EmptyRequest
{
};
class GetPizzasRequest : public EmptyRequest
{
};
class GetToppingsRequest : public EmptyRequest
{
};
class GetWaitTimeRequest : public EmptyRequest
{
};

// The using declaration inherits the explicit constructor from a const T&, so a reply can be built
// straight from its result but a bare result does not convert to a reply by accident.
class GetAnyPizzaReply : public ResultReply<Pizza>
{
public:
    using ResultReply::ResultReply;
};
class GetMostPopularToppingReply : public ResultReply<ExtTopping>
{
public:
    using ResultReply::ResultReply;
};
class GetPizzaNamesReply : public ResultReply<std::vector<std::string>>
{
public:
    using ResultReply::ResultReply;
};
class GetPizzasReply : public ResultReply<std::vector<Pizza>>
{
public:
    using ResultReply::ResultReply;
};
class GetToppingsReply : public ResultReply<std::vector<ExtTopping>>
{
public:
    using ResultReply::ResultReply;
};
class GetWaitTimeReply : public ResultReply<Kivo::Int64>
{
public:
    using ResultReply::ResultReply;
};
class OrderReply : public ResultReply<Kivo::DateTime>
{
public:
    using ResultReply::ResultReply;
};

// The order: where to deliver which pizza.
class OrderRequest
{
public:
    OrderRequest() = default;
    OrderRequest(const DeliveryAddress& deliverTo, const Pizza& pizza) : _deliverTo(deliverTo), _pizza(pizza)
    {
    }
    OrderRequest(const OrderRequest&) = default;
    OrderRequest& operator=(const OrderRequest&) = default;
    virtual ~OrderRequest() = default;

    const DeliveryAddress& getDeliverTo() const { return _deliverTo; }
    void setDeliverTo(const DeliveryAddress& deliverTo) { _deliverTo = deliverTo; }
    const Pizza& getPizza() const { return _pizza; }
    void setPizza(const Pizza& pizza) { _pizza = pizza; }

private:
    DeliveryAddress _deliverTo;
    Pizza _pizza;
};

} // namespace Pizzeria

#endif
