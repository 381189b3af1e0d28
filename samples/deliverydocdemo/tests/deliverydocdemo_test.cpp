/*
 * Checks the data classes, their serializers and the client proxy, and finally runs the demo
 * program itself. The type tests write a message to a string or read one from an XML snippet. The
 * proxy tests make calls against a recording server, which has to be given its prepared reply
 * before the call and whose last request is then examined. Small helpers build the pizzas and the
 * reply XML, all of it using the prefix p for the target namespace.
 */
#include "deliverydocdemosettings.h"
#include "pizzadeliveryserviceproxy.h"
#include "pizzeriamessages.h"
#include "pizzeriaserializers.h"

#include "kivo/drovik/drovikexception.h"
#include "kivo/drovik/soap/transportfactory.h"
#include "kivo/samplestest/pizzaclientrun.h"
#include "kivo/samplestest/recordingserver.h"
#include "kivo/samplestest/soapsnippets.h"
#include "kivo/samplestest/standinservice.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using Kivo::Drovik::SerializerBase;
using Kivo::Drovik::TypeDeserializer;
using Kivo::Drovik::TypeSerializer;
using Kivo::Test::bodyElements;
using Kivo::Test::namespaceOf;
using Kivo::Test::RecordingServer;
using Kivo::Test::ReplyReader;
using Kivo::Test::StandInService;
using Pizzeria::DeliveryDocDemoSettings;
using Names = std::vector<std::string>;

namespace
{

const std::string NS = DeliveryDocDemoSettings::TARGET_NAMESPACE;

Pizzeria::Pizza pizza(const std::string& name, const std::vector<Pizzeria::ExtTopping>& toppings = {})
{
    return Pizzeria::Pizza(500, Pizzeria::PizzaDetails(1, 2, 3), name, toppings);
}

// Wraps the values in an element named after the operation with Reply appended, so order gives
// orderReply. It also declares the prefix p, which the value snippets use without declaring it
// themselves.
std::string reply(const std::string& operation, const std::string& values)
{
    return "<p:" + operation + "Reply xmlns:p=\"" + NS + "\">" + values + "</p:" + operation + "Reply>";
}

// Price 500 and details 1, 2, 3 are the same as in pizza() above. There is no toppings element,
// which the deserializer accepts, and two of these in a row make up a list of pizzas.
std::string pizzaValues(const std::string& name)
{
    return "<p:return><p:basePrice>500</p:basePrice><p:details><p:calories>1</p:calories>"
           "<p:carboHydrates>2</p:carboHydrates><p:percentFat>3</p:percentFat></p:details><p:name>" +
           name + "</p:name></p:return>";
}

// Each test gets a fresh server and a proxy that points at it, so replies and recorded requests do
// not carry over from one test to the next.
class DeliveryDocProxyTest : public ::testing::Test
{
protected:
    DeliveryDocProxyTest()
    {
        // The registration is done before find, so that the transport is in place by the time a
        // proxy is asked for. It is repeated for each test, since the fixture is built anew each
        // time.
        Kivo::Drovik::SOAP::TransportFactory::registerFactory();
        pService = Pizzeria::PizzaDeliveryServiceClientHelper::find(
            server.uri(DeliveryDocDemoSettings::OBJECT_PATH));
    }

    // Declared before pService, so the server exists when the constructor asks for its URI and is
    // destroyed only after the proxy's pointer has been released.
    RecordingServer server;
    Kivo::AutoPtr<Pizzeria::IPizzaDeliveryService> pService;
};

} // namespace

TEST(DeliveryDocTypes, DefaultsAreZeroAndEmpty)
{
    const Pizzeria::Pizza fresh;
    EXPECT_EQ(0u, fresh.getBasePrice());
    EXPECT_EQ(0.0, fresh.getDetails().getCalories());
    EXPECT_EQ(0.0, fresh.getDetails().getCarboHydrates());
    EXPECT_EQ(0.0, fresh.getDetails().getPercentFat());
    EXPECT_EQ("", fresh.getName());
    EXPECT_TRUE(fresh.getToppings().empty());
    const Pizzeria::ExtTopping topping("Cheese", 100, "soft");
    EXPECT_EQ("soft", topping.getAddInfo());
    // The reply was given no result, so this 0 comes from the value-initialised member in
    // ResultReply.
    EXPECT_EQ(0, Pizzeria::GetWaitTimeReply().getResult());
    EXPECT_EQ("Salame",
              Pizzeria::OrderRequest(Pizzeria::DeliveryAddress(), pizza("Salame")).getPizza().getName());
}

TEST(DeliveryDocTypes, StructureMembersAreQualifiedWithTheTargetNamespace)
{
    const Pizzeria::DeliveryAddress address("Springfield", Pizzeria::DeliveryAddressDetails(2.5), 4231, "NT",
                                            "Walnut Street", "Jane Doe", "(939) 123 4567", "76543");
    const std::string envelope = Kivo::Test::writeMessage(
        [&](Kivo::Drovik::Serializer& serializer)
        {
            // The outer namespace differs from the target namespace on purpose. With both the
            // same, the checks below could not tell whether a structure's own element takes the
            // namespace outside it and its members the one pushed inside.
            serializer.pushProperty(SerializerBase::PROP_NAMESPACE, "urn:outer");
            TypeSerializer<Pizzeria::DeliveryAddress>::serialize("deliverTo", address, serializer);
            TypeSerializer<Pizzeria::Pizza>::serialize(
                "pizza", pizza("Salame", {Pizzeria::ExtTopping("Ham", 1, "")}), serializer);
            // A pizza without toppings, to show that no toppings element is written for it: the
            // expected names end with the pizza's name, directly after percentFat.
            TypeSerializer<Pizzeria::Pizza>::serialize("plain", pizza("Margherita"), serializer);
            serializer.popProperty(SerializerBase::PROP_NAMESPACE);
        });
    // The names come in document order, with a parent before its members. So details is followed
    // by milesAway, and toppings by the name, price and addInfo of its one entry. This pins the
    // wire order of all the structures written above.
    EXPECT_EQ((Names{"m",         "deliverTo",  "cityName",      "details",       "milesAway",  "houseNo",
                     "state",     "streetName", "personName",    "phoneNo",       "zip",        "pizza",
                     "basePrice", "details",    "calories",      "carboHydrates", "percentFat", "name",
                     "toppings",  "name",       "price",         "addInfo",       "plain",      "basePrice",
                     "details",   "calories",   "carboHydrates", "percentFat",    "name"}),
              bodyElements(envelope))
        << envelope;
    for (const char* outer : {"deliverTo", "pizza", "plain"})
        EXPECT_EQ("urn:outer", namespaceOf(envelope, outer)) << outer;
    for (const char* member :
         {"cityName", "milesAway", "zip", "basePrice", "calories", "toppings", "addInfo"})
        EXPECT_EQ(NS, namespaceOf(envelope, member)) << member;
}

TEST(DeliveryDocTypes, ReadingPizzasAndLists)
{
    const std::string details =
        "<p:details><p:calories>800</p:calories><p:carboHydrates>90.5</p:carboHydrates>"
        "<p:percentFat>21</p:percentFat></p:details>";
    // Toppings may be left out; the pizza keeps its own then.
    ReplyReader noToppings(
        "<p:return><p:basePrice>450</p:basePrice>" + details + "<p:name>M</p:name></p:return>", NS);
    // Starts with one topping and the name Old. After reading, the name must be M while the
    // topping count is still 1, which shows that an absent list leaves the old one in place.
    Pizzeria::Pizza kept = pizza("Old", {Pizzeria::ExtTopping("Ham", 1, "")});
    EXPECT_TRUE(
        TypeDeserializer<Pizzeria::Pizza>::deserialize("return", true, noToppings.deserializer(), kept));
    EXPECT_EQ("M", kept.getName());
    EXPECT_EQ(90.5, kept.getDetails().getCarboHydrates());
    ASSERT_EQ(1u, kept.getToppings().size());

    ReplyReader noName("<p:return><p:basePrice>450</p:basePrice>" + details + "</p:return>", NS);
    // The pizza starts at price 500. The missing name is noticed only after the price has been
    // read, so the failed call leaves 450 next to the old name: reading is not all or nothing.
    Pizzeria::Pizza partial = pizza("Old");
    EXPECT_THROW(
        TypeDeserializer<Pizzeria::Pizza>::deserialize("return", true, noName.deserializer(), partial),
        Kivo::Drovik::MissingParamException);
    EXPECT_EQ(450u, partial.getBasePrice());
    EXPECT_EQ("Old", partial.getName());

    ReplyReader names("<p:return>b</p:return><p:return>a</p:return><p:return>b</p:return>", NS);
    // The stale entry shows that reading replaces the list instead of appending to it. The
    // repeated b shows that order and duplicates are kept.
    Names list{"stale"};
    EXPECT_TRUE(TypeDeserializer<Names>::deserialize("return", true, names.deserializer(), list));
    EXPECT_EQ((Names{"b", "a", "b"}), list);
}

TEST_F(DeliveryDocProxyTest, EveryCallCarriesItsSOAPAction)
{
    // These live outside the table because the calls capture them by reference; the values
    // received are checked once the loop is done.
    Pizzeria::Pizza anyPizza;
    Pizzeria::ExtTopping topping;
    Names names;
    std::vector<Pizzeria::Pizza> pizzas;
    std::vector<Pizzeria::ExtTopping> toppings;
    Kivo::Int64 waitTime = 0;
    Kivo::DateTime delivery;
    // One row per operation: its name, the values of the prepared reply, and the proxy call to
    // make. The name also yields the reply element, the expected SOAPAction and the expected first
    // body element.
    const struct
    {
        const char* operation;
        std::string values;
        std::function<void()> call;
    } cases[] = {
        {"getAnyPizza", pizzaValues("Any"), [&] { pService->getAnyPizza(anyPizza); }},
        {"getMostPopularTopping", "<p:return><p:name>Ham</p:name><p:price>1</p:price><p:addInfo/></p:return>",
         [&] { pService->getMostPopularTopping(topping); }},
        {"getPizzaNames", "<p:return>b</p:return><p:return>a</p:return><p:return>b</p:return>",
         [&] { pService->getPizzaNames(names); }},
        {"getPizzas", pizzaValues("One") + pizzaValues("Two"), [&] { pService->getPizzas(pizzas); }},
        {"getToppings", "", [&] { pService->getToppings(toppings); }},
        {"getWaitTime", "<p:return>1500000000</p:return>", [&] { pService->getWaitTime(waitTime); }},
        {"order", "<p:return>2024-05-01T18:45:30Z</p:return>",
         [&] { pService->order(Pizzeria::DeliveryAddress(), pizza("P"), delivery); }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.operation);
        // One prepared reply serves both calls below.
        server.replySOAP11(reply(c.operation, c.values));
        // Nothing is reused: each call is a request.
        const std::size_t before = server.count();
        c.call();
        c.call();
        EXPECT_EQ(before + 2, server.count());
        const Kivo::Test::RecordedRequest request = server.last();
        // The header value is in double quotes, with the operation's name directly after the
        // namespace and no separator added between them.
        EXPECT_EQ("\"" + NS + c.operation + "\"", request.get("SOAPAction"));
        EXPECT_EQ(c.operation, bodyElements(request.body).at(0));
        // The body's size is announced exactly and no transfer encoding is used, so the request is
        // not sent in chunks.
        EXPECT_EQ(std::to_string(request.body.size()), request.get("Content-Length"));
        EXPECT_FALSE(request.has("Transfer-Encoding"));
    }
    EXPECT_EQ("Any", anyPizza.getName());
    EXPECT_EQ("Ham", topping.getName());
    // Three names after two calls, not six: each call replaces the caller's list. The same holds
    // for the two pizzas below.
    EXPECT_EQ((Names{"b", "a", "b"}), names);
    // An assertion rather than an expectation, because the next check indexes the second element.
    ASSERT_EQ(2u, pizzas.size());
    EXPECT_EQ("Two", pizzas[1].getName());
    EXPECT_TRUE(toppings.empty());
    EXPECT_EQ(1500000000, waitTime);
    EXPECT_EQ(Kivo::DateTime(2024, 5, 1, 18, 45, 30), delivery);
    // The order is the last row of the table, so the last request is still its second call.
    // Element 0 is the operation and element 1 its first parameter.
    const Names orderElements = bodyElements(server.last().body);
    EXPECT_EQ("deliverTo", orderElements.at(1));
    EXPECT_EQ(NS, namespaceOf(server.last().body, "cityName"));
}

TEST_F(DeliveryDocProxyTest, MissingResultLeavesTheCallersValue)
{
    server.replySOAP11(reply("getAnyPizza", ""));
    Pizzeria::Pizza mine = pizza("Mine");
    // A single result is mandatory, unlike a list, which may come back without entries. The
    // exception is thrown before the caller's pizza is touched.
    EXPECT_THROW(pService->getAnyPizza(mine), Kivo::Drovik::MissingParamException);
    EXPECT_EQ("Mine", mine.getName());
    server.replyFault("closed");
    // A fault sent by the service arrives as RemoteException, so a caller can tell it from a reply
    // that lacks its result.
    EXPECT_THROW(pService->getAnyPizza(mine), Kivo::Drovik::RemoteException);
}

TEST(DeliveryDocDemoProgram, PrintsListsAndTheDeliveryTime)
{
    // The names as received, duplicates kept.
    Kivo::Test::expectPizzaClientRuns(
        DELIVERYDOCDEMO_PROGRAM, "DELIVERYDOCDEMO_ADDRESS",
        "Toppings: \nCheese\nSalami\nOlives\n\nPizzas: \nVegetariana\nMargherita\nSalame\nMargherita\n");
}
