/*
 * Exercises the ORB, the broker that ties listeners, objects, skeletons and proxies together. The
 * fixture registers the Calculator class and an in-process "loop" transport; a proxy's call
 * travels through that transport to dispatch(), which looks up the listener and hands the request
 * to invoke(), and the skeleton found there calls the object. Other tests skip the proxy and pass
 * invoke() a serialized request directly. The ORB is one instance shared by the whole process, so
 * the fixture undoes its registrations after each test, and the shutdown test runs in a child
 * process.
 */
#include "testservice.h"

#include "kivo/drovik/drovikexception.h"
#include "kivo/drovik/orb.h"
#include "kivo/drovik/transportfactorymanager.h"
#include "kivo/testsupport/logrecorder.h"

#include "thrownmessage.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

using namespace Kivo;
using namespace Kivo::Drovik;
using namespace Kivo::Drovik::Test;

namespace
{

// Builds the bytes of a two-argument call in the order a message needs: end point, message begin,
// parameters, message end. The message names object c1 whatever URI a test then uses, so a row
// that is not served was turned down because of its listener or URI, not its content.
std::string request(const std::string& method, Int32 a, Int32 b)
{
    std::ostringstream out;
    BinarySerializer ser;
    // The serializer writes into this stream, so it has to be set up before the first serialize
    // call.
    ser.setup(out);
    ser.serializeEndPoint("c1", Calculator::TYPE_ID);
    ser.serializeMessageBegin(method, SerializerBase::MESSAGE_REQUEST);
    ser.serialize("a", a);
    ser.serialize("b", b);
    ser.serializeMessageEnd(method, SerializerBase::MESSAGE_REQUEST);
    return out.str();
}

// A remote object that publishes events.
class EventedCalculator : public CalculatorRemoteObject
{
public:
    explicit EventedCalculator(const std::string& oid) : CalculatorRemoteObject(oid) {}

    bool drovik__hasEvents() const override { return true; }
    void drovik__registerEvents(EventListener& listener) override
    {
        // The base class still does its own registration; the override just records that the
        // broker called it and with which listener.
        RemoteObject::drovik__registerEvents(listener);
        pRegisteredWith = &listener;
    }

    // Not owned, and null until the broker registers the object for events.
    EventListener* pRegisteredWith = nullptr;
};

// Registers the calculator class and the in-process protocol, whose
// requests reach the broker through the listener named by the URI's
// authority; removes everything again afterwards.
class Broker : public ::testing::Test
{
protected:
    void SetUp() override
    {
        orb.registerClass(Calculator::TYPE_ID, new CalculatorProxyFactory, new CalculatorSkeleton);
        TransportFactoryManager::instance().registerFactory(LoopListener::PROTOCOL,
                                                            new LoopTransportFactory(dispatch));
    }

    void TearDown() override
    {
        // Listeners go first and by force, since without force a listener that still has objects
        // is refused with an exception. Forcing the class out as well lets a test end with objects
        // registered or, like RegistrationErrors, with the skeleton already removed.
        for (const auto& id : orb.listenerIds())
            orb.unregisterListener(id, true);
        orb.unregisterClass(Calculator::TYPE_ID, true);
        TransportFactoryManager::instance().unregisterFactory(LoopListener::PROTOCOL);
    }

    static bool dispatch(const std::string& uri, ServerTransport& transport)
    {
        AutoPtr<Listener> pListener = ORB::instance().findListener("loop:" + Kivo::URI(uri).getAuthority());
        return pListener && ORB::instance().invoke(*pListener, uri, transport);
    }

    // The id that registration returns is the protocol, a colon and the end point. A caller may
    // drop the returned pointer, as the broker holds a reference of its own.
    AutoPtr<LoopListener> addListener(const std::string& endPoint)
    {
        AutoPtr<LoopListener> pListener = new LoopListener(endPoint);
        EXPECT_EQ("loop:" + endPoint, orb.registerListener(pListener));
        return pListener;
    }

    ORB& orb = ORB::instance();
    // The fixture is built anew for each test, so the call counter starts afresh although the
    // broker is shared.
    AutoPtr<CalculatorRemoteObject> pObject = new CalculatorRemoteObject("c1");
};

} // namespace

TEST_F(Broker, ListenerRegistry)
{
    AutoPtr<LoopListener> pFirst = addListener("h:2");
    addListener("h:1");
    // Same end point, different protocol: the ids differ, so this is no duplicate.
    AutoPtr<LoopListener> pOther = new LoopListener("h:1", "other");
    EXPECT_EQ("other:h:1", orb.registerListener(pOther));
    EXPECT_EQ(1, pFirst->starts);

    AutoPtr<LoopListener> pDuplicate = new LoopListener("h:2");
    EXPECT_EQ("Listener already registered for that endpoint",
              thrownMessage<Kivo::IllegalStateException>([&] { orb.registerListener(pDuplicate); }));
    // A duplicate must be refused before it is started, or two listeners would be running for one
    // end point.
    EXPECT_EQ(0, pDuplicate->starts);
    EXPECT_EQ(pFirst.get(), orb.findListener("loop:h:2").get());
    EXPECT_TRUE(orb.findListener("loop:h:9").isNull());
    // The ids come sorted, not in order of registration: "h:2" was registered first here.
    EXPECT_EQ((std::vector<std::string>{"loop:h:1", "loop:h:2", "other:h:1"}), orb.listenerIds());
    EXPECT_EQ((std::vector<std::string>{"loop:h:1", "loop:h:2"}), orb.listenerIds("loop"));
    EXPECT_EQ(3u, orb.listeners().size());
    EXPECT_THROW(orb.registerListener(nullptr), Kivo::NullPointerException);
}

TEST_F(Broker, RegisteredObjectIsFoundAndCalled)
{
    AutoPtr<LoopListener> pListener = addListener("h:1");
    std::string uri = orb.registerObject(pObject, "loop:h:1");
    EXPECT_EQ("loop://h:1/loop/Calculator/c1", uri);
    EXPECT_EQ(uri, pObject->drovik__getURI().toString());
    EXPECT_EQ(1, pListener->registered);
    // findObject() can return the object itself or a proxy for it. The cast gives null for a
    // proxy, so comparing the pointers tells the two apart.
    EXPECT_EQ(pObject.get(), dynamic_cast<CalculatorRemoteObject*>(orb.findObject(uri).get()));

    // Not registered verbatim, but the listener serves it: the object.
    EXPECT_EQ(pObject.get(), dynamic_cast<CalculatorRemoteObject*>(orb.findObject(uri + "/").get()));

    // A listener that does not serve it: a proxy, which calls through the
    // transport and the broker.
    pListener->handles = false;
    AutoPtr<Identifiable> pFound = orb.findObject(uri + "/");
    AutoPtr<CalculatorProxy> pProxy = pFound.cast<CalculatorProxy>();
    ASSERT_FALSE(pProxy.isNull());
    // The call counter shows that the sum was worked out by the registered object behind the
    // proxy, and that the lookups before it called nothing.
    EXPECT_EQ(5, pProxy->add(2, 3));
    EXPECT_EQ(1, pObject->calls);

    // A URI that is not an object path, with the type given.
    AutoPtr<Identifiable> pByType = orb.findObject("loop://h:1/control", Calculator::TYPE_ID, "loop");
    // The path "/control" holds no object id, so the proxy has an empty one and its type comes
    // from the second argument.
    EXPECT_EQ("", pByType->drovik__objectId());
    // A URI registered verbatim is found first, so the type and protocol given here, which are
    // unknown, do not matter.
    EXPECT_EQ(pObject.get(), dynamic_cast<CalculatorRemoteObject*>(orb.findObject(uri, "x", "y").get()));

    EXPECT_THROW(orb.findObject("a/b"), Kivo::SyntaxException);
    // Well formed, unlike "a/b", but no proxy can be made for a type that was not registered.
    EXPECT_THROW(orb.findObject("loop://h:1/loop/Other/o"), UnknownTypeException);
}

TEST_F(Broker, ObjectWithTwoListeners)
{
    addListener("h:1");
    addListener("h:2");
    std::string uri1 = orb.registerObject(pObject, "loop:h:1");
    std::string uri2 = orb.registerObject(pObject, "loop:h:2");
    EXPECT_NE(uri1, uri2);
    // The object keeps the URI of its first registration, while the broker finds it under both.
    EXPECT_EQ(uri1, pObject->drovik__getURI().toString());
    EXPECT_EQ(pObject.get(), dynamic_cast<CalculatorRemoteObject*>(orb.findObject(uri1).get()));
    EXPECT_EQ(pObject.get(), dynamic_cast<CalculatorRemoteObject*>(orb.findObject(uri2).get()));
    EXPECT_EQ("The RemoteObject has already been registered: c1",
              thrownMessage<DrovikException>([&] { orb.registerObject(pObject, "loop:h:1"); }));
}

TEST_F(Broker, RegistrationErrors)
{
    addListener("h:1");
    EXPECT_EQ("Listener not found: loop:h:9",
              thrownMessage<DrovikException>([&] { orb.registerObject(pObject, "loop:h:9"); }));
    orb.unregisterSkeleton(Calculator::TYPE_ID, false);
    // The missing skeleton is reported as the same exception class by registration and by lookup,
    // with different texts.
    EXPECT_EQ("No Skeleton available for class: Calculator",
              thrownMessage<UnknownTypeException>([&] { orb.registerObject(pObject, "loop:h:1"); }));
    EXPECT_EQ("No skeleton registered for type: Calculator",
              thrownMessage<UnknownTypeException>([&] { orb.skeletonForClass(Calculator::TYPE_ID); }));
    EXPECT_THROW(orb.registerObject(nullptr, "loop:h:1"), Kivo::NullPointerException);
    EXPECT_THROW(orb.registerClass("X", nullptr, new CalculatorSkeleton), Kivo::NullPointerException);
    // The failed registrations must leave no URI behind on the object, or a later one would take
    // it for a preset URI and make it an alias.
    EXPECT_TRUE(pObject->drovik__getURI().empty());
}

TEST_F(Broker, InvokeFindsTheObjectByPath)
{
    AutoPtr<LoopListener> pListener = addListener("h:1");
    orb.registerObject(pObject, "loop:h:1");
    // A path has to come down to three segments: a first one that is not compared, the type and
    // the object id. Empty segments are skipped, so "//loop//Calculator//c1" still has three,
    // while "/Calculator/c1" has two and fails. Escapes are decoded before the comparison: "%631"
    // is "%63", the letter c, followed by 1 and names c1, whereas "c1%20" ends in a space and
    // names nothing.
    const struct
    {
        const char* uri;
        bool served;
    } rows[] = {
        {"/loop/Calculator/c1", true},
        {"//loop//Calculator//c1", true},
        {"/anything/Calculator/c1", true},
        {"loop://h:1/loop/Calculator/c1", true},
        {"loop/Calculator/c1", true},
        {"/Calculator/c1", false},
        {"/a/loop/Calculator/c1", false},
        {"/loop/Calculator/zz", false},
        // Relative paths, taken as they stand unless they hold a query,
        // fragment or escape.
        {"loop//Calculator/c1", true},
        {"loop/Calculator/c1/more", false},
        {"loop/Calculator/%631", true},
        {"loop/Calculator/c1?x=1", true},
        {"loop/Calculator/c1#f", true},
        {"loop/Calculator/c1%20", false},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.uri);
        MemoryServerTransport transport(request("add", 1, 2));
        EXPECT_EQ(row.served, orb.invoke(*pListener, row.uri, transport));
        // A request that is not served must be left without endRequest() being called.
        EXPECT_EQ(row.served ? 1 : 0, transport.endRequests);
    }
    // An unknown method is answered by the skeleton, so the call is served.
    MemoryServerTransport unknown(request("mul", 1, 2));
    EXPECT_TRUE(orb.invoke(*pListener, "/loop/Calculator/c1", unknown));
    EXPECT_EQ(1, unknown.replies);

    MemoryServerTransport byPath(request("add", 1, 2));
    // Without a listener argument the path carries the end point as its second segment: "loop/h:1"
    // selects the listener "loop:h:1".
    EXPECT_TRUE(orb.invoke("loop/h:1/Calculator/c1", byPath));
    EXPECT_FALSE(orb.invoke("loop/h:2/Calculator/c1", byPath));
    // An empty path breaks a precondition and throws; a path that matches nothing just returns
    // false.
    EXPECT_THROW(orb.invoke(*pListener, "", byPath), Kivo::AssertionViolationException);
    EXPECT_THROW(orb.invoke("", byPath), Kivo::AssertionViolationException);
}

// Every call is logged, at debug level: a program whose console shows
// information does not print a line per call.
TEST_F(Broker, CallsAreLoggedAtDebugLevel)
{
    AutoPtr<LoopListener> pListener = addListener("h:1");
    orb.registerObject(pObject, "loop:h:1");
    const std::string message = "Invoking method on object: ";
    for (int level : {Message::PRIORITY_INFORMATION, Message::PRIORITY_DEBUG})
    {
        SCOPED_TRACE(level);
        Kivo::Test::LogRecorder log("Drovik.ORB", level);
        MemoryServerTransport transport(request("add", 1, 2));
        // The call is served at both levels; only the presence of the log line may differ.
        EXPECT_TRUE(orb.invoke(*pListener, "/loop/Calculator/c1", transport));
        EXPECT_EQ(level == Message::PRIORITY_DEBUG, log.contains(message));
    }
}

// One URI text received by listeners of other end points or protocols, in
// turn on one thread, names the object of each listener, never the one the
// last request resolved to.
TEST_F(Broker, SameURIThroughOtherListeners)
{
    AutoPtr<LoopListener> pServing = addListener("h:1");
    AutoPtr<LoopListener> pOtherEndPoint = addListener("h:2");
    // Not registered with the broker. invoke() takes the protocol and end point from the listener
    // it is given, so "other" must not match even though the path begins with "/loop".
    AutoPtr<LoopListener> pOtherProtocol = new LoopListener("h:1", "other");
    orb.registerObject(pObject, "loop:h:1");
    // The order of the rows matters: the serving listener comes before and after each of the
    // others, so a result remembered by URI text alone would give a wrong answer in one direction
    // or the other.
    const struct
    {
        const Listener* pListener;
        const char* uri;
        bool served;
    } rows[] = {
        {pServing.get(), "/loop/Calculator/c1", true},
        {pOtherEndPoint.get(), "/loop/Calculator/c1", false},
        {pServing.get(), "/loop/Calculator/c1", true},
        {pOtherProtocol.get(), "/loop/Calculator/c1", false},
        {pServing.get(), "/loop/Calculator/c1", true},
        {pServing.get(), "/loop/Calculator/c2", false},
        {pServing.get(), "loop://h:1/loop/Calculator/c1", true},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(std::string(row.pListener->protocol()) + ":" + row.pListener->endPoint() + " " +
                     row.uri);
        MemoryServerTransport transport(request("add", 1, 2));
        EXPECT_EQ(row.served, orb.invoke(*row.pListener, row.uri, transport));
        EXPECT_EQ(row.served ? 1 : 0, transport.endRequests);
    }
}

TEST_F(Broker, PresetURIBecomesAnAlias)
{
    // Set before registration, this URI stays the object's own, while registerObject() still
    // returns the one made up for the listener.
    pObject->drovik__setURI(Kivo::URI("http://device/control/SwitchPower"));
    addListener("h:1");
    AutoPtr<LoopListener> pOther = addListener("h:2");
    std::string uri = orb.registerObject(pObject, "loop:h:1");
    EXPECT_EQ("loop://h:1/loop/Calculator/c1", uri);
    EXPECT_EQ("http://device/control/SwitchPower", pObject->drovik__getURI().toString());

    MemoryServerTransport transport(request("add", 1, 2));
    // The object is registered with h:1 only, yet the request comes in through h:2: an alias is
    // found by its path, whichever of the two listeners receives it.
    EXPECT_TRUE(orb.invoke(*pOther, "/control/SwitchPower", transport));
    EXPECT_EQ(1, pObject->calls);

    // Unregistering with the listener takes the alias along; a new
    // registration with another listener is reached through it again.
    orb.unregisterListener("loop:h:1", true);
    MemoryServerTransport afterwards(request("add", 1, 2));
    EXPECT_FALSE(orb.invoke(*pOther, "/control/SwitchPower", afterwards));
    orb.registerObject(pObject, "loop:h:2");
    MemoryServerTransport again(request("add", 1, 2));
    EXPECT_TRUE(orb.invoke(*pOther, "/control/SwitchPower", again));
    EXPECT_EQ(2, pObject->calls);
}

TEST_F(Broker, UnregisteringListenersAndObjects)
{
    AutoPtr<LoopListener> pListener = addListener("h:1");
    std::string uri = orb.registerObject(pObject, "loop:h:1");
    EXPECT_EQ("Listener has registered objects and cannot be unregistered",
              thrownMessage<DrovikException>([&] { orb.unregisterListener("loop:h:1", false); }));
    // The refusal must come before the listener is stopped, otherwise it would stay registered but
    // dead.
    EXPECT_EQ(0, pListener->stops);
    EXPECT_FALSE(orb.findListener("loop:h:1").isNull());

    orb.unregisterObject(uri);
    // Unregistering an unknown object is harmless: the listener is told once, not twice.
    orb.unregisterObject(uri);
    EXPECT_EQ(1, pListener->unregistered);
    orb.registerObject(pObject, "loop:h:1");
    // Taken while the broker holds its references. The exact number is its own affair, so the
    // check below asks only for a lower one.
    int countBefore = pObject->referenceCount();

    orb.unregisterListener("loop:h:1", true);
    EXPECT_EQ(2, pListener->unregistered);
    EXPECT_EQ(1, pListener->stops);
    EXPECT_TRUE(orb.findListener("loop:h:1").isNull());
    EXPECT_LT(pObject->referenceCount(), countBefore);
    orb.unregisterListener("loop:h:1", true);
}

TEST_F(Broker, UnregisteringAClass)
{
    addListener("h:1");
    std::string uri = orb.registerObject(pObject, "loop:h:1");
    EXPECT_THROW(orb.unregisterClass(Calculator::TYPE_ID, false), DrovikException);
    EXPECT_EQ(pObject.get(), dynamic_cast<CalculatorRemoteObject*>(orb.findObject(uri).get()));

    orb.unregisterClass(Calculator::TYPE_ID, true);
    EXPECT_THROW(orb.skeletonForClass(Calculator::TYPE_ID), UnknownTypeException);
    // With the object gone the lookup falls back to making a proxy, and that fails for want of the
    // type.
    EXPECT_THROW(orb.findObject(uri), UnknownTypeException);

    AutoPtr<CalculatorSkeleton> pNew = new CalculatorSkeleton;
    orb.registerSkeleton(Calculator::TYPE_ID, pNew);
    // A second skeleton for the same type does not replace the first, unlike event dispatchers,
    // where the later one wins.
    orb.registerSkeleton(Calculator::TYPE_ID, new CalculatorSkeleton);
    EXPECT_EQ(pNew.get(), orb.skeletonForClass(Calculator::TYPE_ID).get());
}

TEST_F(Broker, EventDispatchersPerProtocol)
{
    addListener("h:1");
    AutoPtr<EventedCalculator> pEvented = new EventedCalculator("e1");
    std::string uri = orb.registerObject(pEvented, "loop:h:1");
    EXPECT_NE(nullptr, pEvented->pRegisteredWith);

    EXPECT_EQ("remote object: u",
              thrownMessage<Kivo::NotFoundException>(
                  [&] { orb.registerEventDispatcher("u", new EventDispatcher("loop")); }));
    AutoPtr<EventDispatcher> pFirst = new EventDispatcher("loop");
    AutoPtr<EventDispatcher> pSecond = new EventDispatcher("loop");
    orb.registerEventDispatcher(uri, pFirst);
    orb.registerEventDispatcher(uri, pSecond);
    orb.registerEventDispatcher(uri, new EventDispatcher("other"));
    EXPECT_EQ(pSecond.get(), orb.findEventDispatcher(uri, "loop").get());
    // One reference left means that this test's pointer is the last, so the broker let go of the
    // dispatcher it replaced.
    EXPECT_EQ(1, pFirst->referenceCount());
    EXPECT_EQ("event dispatcher for protocol: p",
              thrownMessage<Kivo::NotFoundException>([&] { orb.findEventDispatcher(uri, "p"); }));
    orb.unregisterEventDispatcher(uri, "loop");
    EXPECT_THROW(orb.findEventDispatcher(uri, "loop"), Kivo::NotFoundException);
    EXPECT_EQ(1, pSecond->referenceCount());
    orb.unregisterEventDispatchers(uri);
    EXPECT_THROW(orb.findEventDispatcher(uri, "other"), Kivo::NotFoundException);
    // An unknown URI throws here, whereas unregisterObject() passes over it in silence.
    EXPECT_THROW(orb.unregisterEventDispatchers("u"), Kivo::NotFoundException);

    // The plain calculator has no events and is not registered for them.
    EXPECT_FALSE(pObject->drovik__hasEvents());
}

TEST_F(Broker, ConcurrentCallsAndRegistrations)
{
    addListener("h:1");
    std::string uri = orb.registerObject(pObject, "loop:h:1");
    std::atomic<bool> failed(false);
    std::vector<std::thread> callers;
    for (int t = 0; t < 4; ++t)
    {
        // The thread number is captured by value because the loop goes on changing it while the
        // threads run.
        callers.emplace_back(
            [&, t]
            {
                try
                {
                    AutoPtr<CalculatorProxy> pProxy = new CalculatorProxy("c1");
                    // Each thread has a proxy of its own, connected to the URI so that its calls
                    // pass through the transport and the broker's lookup.
                    pProxy->drovik__connect("loop", uri + "/");
                    for (int i = 0; i < 100; ++i)
                    {
                        if (pProxy->add(t, i) != t + i)
                            failed = true;
                    }
                }
                catch (...)
                {
                    // An exception leaving a thread function would end the whole program, so it is
                    // turned into the flag, which is atomic because several threads may set it.
                    failed = true;
                }
            });
    }
    // Meanwhile other objects come and go.
    for (int i = 0; i < 100; ++i)
    {
        AutoPtr<CalculatorRemoteObject> pTemporary = new CalculatorRemoteObject("t" + std::to_string(i));
        std::string temporaryURI = orb.registerObject(pTemporary, "loop:h:1");
        orb.findObject(temporaryURI);
        orb.unregisterObject(temporaryURI);
    }
    // The threads use locals of this test by reference and must be done before these go and before
    // the totals are read: 4 threads with 100 calls each make 400.
    for (auto& caller : callers)
        caller.join();
    EXPECT_FALSE(failed);
    EXPECT_EQ(400, pObject->calls);
}

namespace
{

// Shuts the broker down with a failing and a working listener registered
// and exits with 0, or with the number of the first check that failed.
[[noreturn]] void shutdownScenario()
{
    ORB& orb = ORB::instance();
    orb.registerClass(Calculator::TYPE_ID, new CalculatorProxyFactory, new CalculatorSkeleton);
    // A listener that fails to stop must not keep the others running
    // or the registrations alive.
    AutoPtr<LoopListener> pFailing = new LoopListener("h:0");
    // "h:0" comes ahead of "h:1" both by id and by registration, so in either of these orders the
    // failure strikes while the other listener is still running.
    pFailing->failStop = true;
    orb.registerListener(pFailing);
    AutoPtr<LoopListener> pListener = new LoopListener("h:1");
    orb.registerListener(pListener);
    AutoPtr<CalculatorRemoteObject> pObject = new CalculatorRemoteObject("c1");
    orb.registerObject(pObject, "loop:h:1");
    orb.shutdown();

    if (pFailing->stops != 1 || pListener->stops != 1)
        std::exit(2);
    // A count of one is the local pointer alone: the broker must have released both listeners, the
    // failing one included, and the object.
    if (pListener->referenceCount() != 1 || pFailing->referenceCount() != 1 || pObject->referenceCount() != 1)
        std::exit(3);
    if (!orb.listenerIds().empty() || !orb.findListener("loop:h:1").isNull())
        std::exit(4);
    MemoryServerTransport transport(request("add", 1, 2));
    // A request that arrives after shutdown is not served but does not throw, in contrast to the
    // operations below.
    if (orb.invoke(*pListener, "/loop/Calculator/c1", transport))
        std::exit(5);
    // Each lambda has a type of its own; std::function gives them a common one for the array. Both
    // forms of findObject() are covered, with and without a type.
    const std::function<void()> refused[] = {
        [&] { orb.registerObject(pObject, "loop:h:1"); },
        [&] { orb.registerListener(new LoopListener("h:2")); },
        [&] { orb.registerSkeleton("X", new CalculatorSkeleton); },
        [&] { orb.registerProxyFactory("X", new CalculatorProxyFactory); },
        [&] { orb.registerClass("X", new CalculatorProxyFactory, new CalculatorSkeleton); },
        [&] { orb.findObject("loop://h:1/loop/Calculator/c1"); },
        [&] { orb.findObject("loop://h:1/control", Calculator::TYPE_ID, "loop"); },
    };
    for (const auto& operation : refused)
    {
        try
        {
            operation();
            // Reached only if the operation went through. An exception of another class is not
            // caught here and so cannot lead to exit code 0 either.
            std::exit(6);
        }
        catch (const ORBDisabledException&)
        {
        }
    }
    std::exit(0);
}

} // namespace

TEST(BrokerShutdown, ReleasesEverythingAndRefusesWork)
{
    // Shutting down is for good, so it runs in a child process of its own.
    testing::FLAGS_gtest_death_test_style = "threadsafe";
    // The "threadsafe" style starts the test program again for the child, which therefore has a
    // fresh broker. Shutting down in this process would make the fixture's registerClass() throw
    // in tests run later.
    EXPECT_EXIT(shutdownScenario(), ::testing::ExitedWithCode(0), "");
}
