/*
 * Runs the proxies against a local recording server with prepared SOAP replies, and the built
 * program as a process of its own. The fixture starts a server for each test and finds a delivery
 * proxy on it; reply() and pizzaValues() build the reply bodies. A test sets the reply first, then
 * makes the call, then checks the result, the number of requests or the last request. The number
 * of requests is what tells a reused result from a fetched one.
 */
#include "deliverydemosettings.h"
#include "pizzadeliveryserviceproxy.h"

#include "kivo/drovik/drovikexception.h"
#include "kivo/drovik/soap/transportfactory.h"
#include "kivo/net/serversocket.h"
#include "kivo/net/socketaddress.h"
#include "kivo/samplestest/pizzaclientrun.h"
#include "kivo/samplestest/recordingserver.h"
#include "kivo/samplestest/soapsnippets.h"
#include "kivo/samplestest/standinservice.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

using Kivo::Test::RecordingServer;
using Kivo::Test::StandInService;
using Pizzeria::DeliveryDemoSettings;

namespace
{

const std::string NS = DeliveryDemoSettings::TARGET_NAMESPACE;

// The element name is the operation plus "Reply", matching the reply names the proxy expects;
// values is inserted as it is, so it must already be well-formed and use the prefix p.
std::string reply(const std::string& operation, const std::string& values)
{
    return "<p:" + operation + "Reply xmlns:p=\"" + NS + "\">" + values + "</p:" + operation + "Reply>";
}

// The members stand in wire order, with the details as calories 1, carbohydrates 2 and fat 3. The
// toppings go after the name, and an empty string leaves them out entirely.
std::string pizzaValues(const std::string& name, const std::string& toppings = "")
{
    return "<p:return><p:basePrice>500</p:basePrice><p:details><p:calories>1</p:calories>"
           "<p:carboHydrates>2</p:carboHydrates><p:percentFat>3</p:percentFat></p:details><p:name>" +
           name + "</p:name>" + toppings + "</p:return>";
}

// Offers the same proxy twice: through its interface for the operations, and as the concrete class
// for what the interface lacks, such as setCacheLifetimes().
class DeliveryProxyTest : public ::testing::Test
{
protected:
    DeliveryProxyTest()
    {
        Kivo::Drovik::SOAP::TransportFactory::registerFactory();
        pService =
            Pizzeria::PizzaDeliveryServiceClientHelper::find(server.uri(DeliveryDemoSettings::OBJECT_PATH));
        pProxy = pService.cast<Pizzeria::PizzaDeliveryServiceProxy>();
    }

    // Declared before the proxies so that it is destroyed after them.
    RecordingServer server;
    Kivo::AutoPtr<Pizzeria::IPizzaDeliveryService> pService;
    Kivo::AutoPtr<Pizzeria::PizzaDeliveryServiceProxy> pProxy;
};

} // namespace

TEST(DeliveryDemoSettingsTest, ServiceDefaultsToThisMachine)
{
    EXPECT_EQ("http://127.0.0.1:8080/soap/PizzaDeliveryService/ThePizzeria",
              DeliveryDemoSettings::objectURI());
}

TEST_F(DeliveryProxyTest, ListsAreReusedForTheirLifetime)
{
    // The cast gives a null pointer for an object of another class, so this checks that find()
    // made the expected proxy.
    ASSERT_TRUE(pProxy);
    // The operations with a limited lifetime, each with its reply values and a call that ignores
    // the result.
    const struct
    {
        const char* operation;
        std::string values;
        std::function<void()> call;
    } cases[] = {
        {"getPizzaNames", "<p:return>b</p:return><p:return>a</p:return>",
         [this] { pService->getPizzaNames(); }},
        {"getPizzas", pizzaValues("P"), [this] { pService->getPizzas(); }},
        {"getWaitTime", "<p:return>90000000</p:return>", [this] { pService->getWaitTime(); }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.operation);
        server.replySOAP11(reply(c.operation, c.values));
        // The server counts over all cases, so each one compares with the count at its start.
        const std::size_t before = server.count();
        c.call();
        c.call();
        // Two calls, one request: the second was answered from the kept result.
        EXPECT_EQ(before + 1, server.count());
        // The trailing space makes the operation name end there, so a longer name starting the
        // same way doesn't match.
        EXPECT_NE(std::string::npos, server.last().body.find(std::string(c.operation) + " "));
    }
    // The reply listed b before a; the set sorts them.
    EXPECT_EQ((std::set<std::string>{"a", "b"}), pService->getPizzaNames());
    // 90000000 microseconds are 90 seconds.
    EXPECT_EQ(90, pService->getWaitTime().totalSeconds());

    // Past their lifetime the results are fetched again, and kept again.
    pService =
        Pizzeria::PizzaDeliveryServiceClientHelper::find(server.uri(DeliveryDemoSettings::OBJECT_PATH));
    // Set on the new proxy before its first call, because a mark keeps the lifetime it was stored
    // with. This proxy starts with nothing kept, or the 8-hour marks from above would suppress the
    // requests counted below.
    pService.cast<Pizzeria::PizzaDeliveryServiceProxy>()->setCacheLifetimes(300, 300);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.operation);
        server.replySOAP11(reply(c.operation, c.values));
        const std::size_t before = server.count();
        c.call();
        // 400 ms outlast the 300 ms lifetime, so the next call has to fetch again.
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        c.call();
        c.call();
        // The first call and the one after the pause send requests; the third reuses the renewed
        // result.
        EXPECT_EQ(before + 2, server.count());
    }
}

TEST_F(DeliveryProxyTest, ToppingsAreFetchedOnceAfterASuccess)
{
    // The fault comes first, to show that a failed call doesn't count as having fetched the
    // toppings.
    server.replyFault("not yet");
    EXPECT_THROW(pService->getToppings(), Kivo::Drovik::RemoteException);
    server.replySOAP11(reply(
        "getToppings", "<p:return><p:name>Cheese</p:name><p:price>100</p:price><p:addInfo/></p:return>"));
    EXPECT_EQ(1u, pService->getToppings().size());
    EXPECT_EQ(1u, pService->getToppings().size());
    // One request for the fault and one for the success; the last call sent none.
    EXPECT_EQ(2u, server.count());
}

TEST_F(DeliveryProxyTest, SingleResultsAreFetchedEveryTime)
{
    server.replySOAP11(
        reply("getAnyPizza", pizzaValues("First", "<p:toppings><p:name>Ham</p:name><p:price>1</p:price>"
                                                  "<p:addInfo/></p:toppings>")));
    // Kept as a reference on purpose, to watch the next call change the object behind it.
    const Pizzeria::Pizza& pizza = pService->getAnyPizza();
    EXPECT_EQ("First", pizza.getName());
    server.replySOAP11(reply("getAnyPizza", pizzaValues("Second")));
    pService->getAnyPizza();
    // The reference shows the new result; the toppings it lacked stay.
    EXPECT_EQ("Second", pizza.getName());
    ASSERT_EQ(1u, pizza.getToppings().size());
    EXPECT_EQ("Ham", pizza.getToppings()[0].getName());

    server.replySOAP11(reply("getMostPopularTopping",
                             "<p:return><p:name>Olives</p:name><p:price>80</p:price><p:addInfo>x</p:addInfo>"
                             "</p:return>"));
    EXPECT_EQ("Olives", pService->getMostPopularTopping().getName());
    EXPECT_EQ("x", pService->getMostPopularTopping().getAddInfo());
    // Two calls for a pizza and two for a topping, none of them reused.
    EXPECT_EQ(4u, server.count());

    // A reply without the return element is an error, not an empty pizza.
    server.replySOAP11(reply("getAnyPizza", ""));
    EXPECT_THROW(pService->getAnyPizza(), Kivo::Drovik::MissingParamException);
}

TEST_F(DeliveryProxyTest, OrderRequestOnTheWire)
{
    server.replySOAP11(reply("order", "<p:return>2024-05-01T20:45:30+02:00</p:return>"));
    Pizzeria::DeliveryAddress address;
    address.setPersonName("Jane Doe");
    const Kivo::DateTime delivery = pService->order(Pizzeria::Pizza("Salame", 600), address);
    // 20:45:30 at an offset of +02:00 is 18:45:30 in UTC, the form in which the result is
    // compared.
    EXPECT_EQ(Kivo::DateTime(2024, 5, 1, 18, 45, 30), delivery);
    const Kivo::Test::RecordedRequest request = server.last();
    // The proxy passes no SOAP action, which goes out as a header holding a pair of quotes.
    EXPECT_EQ("\"\"", request.get("SOAPAction"));
    // Sent with its length, not chunked: servers that read no chunked
    // request bodies take it too.
    EXPECT_EQ(std::to_string(request.body.size()), request.get("Content-Length"));
    EXPECT_FALSE(request.has("Transfer-Encoding"));
    EXPECT_EQ(DeliveryDemoSettings::OBJECT_PATH, request.uri);
    const std::vector<std::string> elements = Kivo::Test::bodyElements(request.body);
    // Stops the test before the indexing below if the body has too few elements.
    ASSERT_GE(elements.size(), 3u);
    EXPECT_EQ("order", elements[0]);
    EXPECT_EQ("deliverTo", elements[1]);
    // Searched for instead of expected at index 2, since the address's own members follow
    // deliverTo.
    EXPECT_NE(elements.end(), std::find(elements.begin(), elements.end(), "pizza"));
    EXPECT_NE(std::string::npos, request.body.find(NS));
}

TEST_F(DeliveryProxyTest, PickupServiceOrdersAndSetsTheWaitTime)
{
    Kivo::AutoPtr<Pizzeria::IPizzaPickupService> pPickup =
        Pizzeria::PizzaPickupServiceClientHelper::find(server.uri(DeliveryDemoSettings::OBJECT_PATH), "soap");
    // Hides the fixture's member of the same name. The concrete class is needed because
    // setWaitTime() isn't part of the interface.
    Kivo::AutoPtr<Pizzeria::PizzaPickupServiceProxy> pProxy =
        pPickup.cast<Pizzeria::PizzaPickupServiceProxy>();
    ASSERT_TRUE(pProxy);
    EXPECT_EQ("PizzaPickupService", pProxy->drovik__typeId());

    server.replySOAP11(reply("orderForSelfPickup", "<p:return>2024-05-01T18:00:00Z</p:return>"));
    EXPECT_EQ(Kivo::DateTime(2024, 5, 1, 18, 0, 0), pPickup->orderForSelfPickup(Pizzeria::Pizza("P"), "555"));
    std::vector<std::string> elements = Kivo::Test::bodyElements(server.last().body);
    // Leaves out the pizza's members. A shorter list would be padded with empty strings and fail
    // the comparison.
    elements.resize(3);
    EXPECT_EQ((std::vector<std::string>{"orderForSelfPickup", "phoneNumber", "pizza"}), elements);

    server.replySOAP11(reply("setWaitTime", ""));
    pProxy->setWaitTime(Kivo::Timespan(90, 0));
    EXPECT_NE(std::string::npos, server.last().body.find("span>90000000<")) << server.last().body;
}

// The program against the stand-in service: its printed output and exit code.
TEST(DeliveryDemoProgram, PrintsListsAndTheDeliveryTime)
{
    // The names in ascending order, each once.
    Kivo::Test::expectPizzaClientRuns(
        DELIVERYDEMO_PROGRAM, "DELIVERYDEMO_ADDRESS",
        "Toppings: \nCheese\nSalami\nOlives\n\nPizzas: \nMargherita\nSalame\nVegetariana\n");
}

// Also covers the order of output: the heading is printed before the request fails, and the error
// text goes to the error stream with exit code 1.
TEST(DeliveryDemoProgram, UnreachableServiceIsAnError)
{
    unsigned short port = 0;
    {
        // Port 0 lets the system choose a free port. The socket closes at the end of this block,
        // so the program then finds nobody listening there and is refused.
        Kivo::Net::ServerSocket socket(Kivo::Net::SocketAddress("127.0.0.1", 0));
        port = socket.address().port();
    }
    const Kivo::Test::ProgramResult result = Kivo::Test::runProgram(
        {DELIVERYDEMO_PROGRAM}, {{"DELIVERYDEMO_ADDRESS", "127.0.0.1:" + std::to_string(port)}});
    EXPECT_EQ(1, result.exitCode);
    EXPECT_EQ("Toppings: \n", result.out);
    EXPECT_NE(std::string::npos, result.err.find("refused")) << result.err;
}
