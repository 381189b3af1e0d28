/*
 * Sends a calculator's one event from an EventDispatcher to subscribers in the same process and
 * checks who receives it, who is dropped and what is logged. The fixture registers a loop
 * transport factory under the protocol "loopevents". An event goes from the dispatcher through a
 * subscriber's transport to the fixture's callback, which looks up the end point in a map and
 * invokes the subscriber found there; its handler appends the value to a vector that the test
 * reads. The factory must be registered before a test subscribes, since a subscription without one
 * is refused.
 */
#include "testservice.h"

#include "kivo/drovik/drovikexception.h"
#include "kivo/drovik/eventdispatcher.h"
#include "kivo/drovik/eventsubscriber.h"
#include "kivo/drovik/transportfactorymanager.h"
#include "kivo/testsupport/logrecorder.h"
#include "kivo/testsupport/steppedclock.h"
#include "kivo/testsupport/waituntil.h"

#include "thrownmessage.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

using namespace Kivo;
using namespace Kivo::Drovik;
using namespace Kivo::Drovik::Test;

namespace
{

// Dispatcher and handler share this name: it selects the handler on the receiving side and frames
// the message, so both ends have to use the same one.
const std::string EVENT_NAME("resultReady");

// What a generated dispatcher of the calculator's one event looks like.
class CalculatorEventDispatcher : public EventDispatcher
{
public:
    // The protocol passed here is the name under which the transport factory is looked up, so it
    // has to match the one registered in SetUp.
    CalculatorEventDispatcher() : EventDispatcher("loopevents") {}

    void resultReady(Int32 value)
    {
        // deliverEvent does the framing and sending itself, so the callback writes nothing but the
        // parameter. "c1" is the object the event comes from, not the subscriber it goes to.
        deliverEvent("c1", Calculator::TYPE_ID, EVENT_NAME,
                     [value](Serializer& ser) { ser.serialize("value", value); });
    }

    // The same event the way that sends outside the mutex.
    void resultReadyDispatched(Int32 value)
    {
        dispatch(
            [value](Transport& transport)
            {
                // With dispatch the callback has to do the whole message: begin it on the
                // transport, write the message frame and the parameter, then send it. Without the
                // last call nothing would leave.
                Serializer& ser =
                    transport.beginMessage("c1", Calculator::TYPE_ID, EVENT_NAME, SerializerBase::MESSAGE_EVENT);
                ser.serializeMessageBegin(EVENT_NAME, SerializerBase::MESSAGE_EVENT);
                ser.serialize("value", value);
                ser.serializeMessageEnd(EVENT_NAME, SerializerBase::MESSAGE_EVENT);
                transport.sendMessage("c1", Calculator::TYPE_ID, EVENT_NAME, SerializerBase::MESSAGE_EVENT);
            });
    }

    // Test access to the subscriber table.
    const SubscriberMap& subscribers() { return _subscribers; }
};

// The client side: reads the event and records the value.
class ResultReadyHandler : public MethodHandler
{
public:
    explicit ResultReadyHandler(std::vector<Int32>& received) : _received(received) {}

    // Reads in the order in which the dispatcher wrote: message begin, the value, message end. The
    // value is recorded after the end has been read, so a message that fails to parse leaves no
    // entry.
    void invoke(ServerTransport&, Deserializer& deser, AutoPtr<RemoteObject>) override
    {
        Int32 value = 0;
        deser.deserializeMessageBegin(EVENT_NAME, SerializerBase::MESSAGE_EVENT);
        deser.deserialize("value", true, value);
        deser.deserializeMessageEnd(EVENT_NAME, SerializerBase::MESSAGE_EVENT);
        _received.push_back(value);
    }

private:
    // Refers to the vector of the subscriber that registered this handler, which must therefore
    // outlive any call of invoke.
    std::vector<Int32>& _received;
};

class CalculatorEventSubscriber : public EventSubscriber
{
public:
    explicit CalculatorEventSubscriber(const std::string& uri) : EventSubscriber(uri)
    {
        // Members are constructed before the constructor's body runs, so received already exists
        // when the handler binds to it.
        addMethodHandler(EVENT_NAME, new ResultReadyHandler(received));
    }

    std::vector<Int32> received;
};

// Subscribers reached through the in-process transport by their URI.
class RemoteEvents : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The callback captures the fixture and searches the map at each request, so a test may
        // add a subscriber after its transport has been made.
        pFactory = new LoopTransportFactory(
            [this](const std::string& uri, ServerTransport& transport)
            {
                auto it = subscribers.find(uri);
                // The comma drops invoke's own result: true means that the URI is served. False,
                // for a URI missing from the map, reaches the sender as "Unknown service".
                return it != subscribers.end() && (it->second->invoke(transport, nullptr), true);
            });
        TransportFactoryManager::instance().registerFactory("loopevents", pFactory);
    }
    // Takes the factory out of the process-wide manager before the fixture is destroyed, as its
    // callback still points to the fixture.
    void TearDown() override { TransportFactoryManager::instance().unregisterFactory("loopevents"); }

    CalculatorEventSubscriber& addSubscriber(const std::string& uri)
    {
        AutoPtr<CalculatorEventSubscriber> pSubscriber = new CalculatorEventSubscriber(uri);
        // A second call with the same URI replaces the earlier subscriber and so starts with an
        // empty received. The map keeps the object alive, which makes the returned reference valid
        // until then.
        subscribers[uri] = pSubscriber;
        return *pSubscriber;
    }

    AutoPtr<LoopTransportFactory> pFactory;
    std::map<std::string, AutoPtr<CalculatorEventSubscriber>> subscribers;
    AutoPtr<CalculatorEventDispatcher> pDispatcher = new CalculatorEventDispatcher;
};

Timestamp inOneHour()
{
    Timestamp t;
    // Timestamp::resolution() is the number of units in a second; taking 3600 as a TimeVal first
    // makes the multiplication run in that type.
    t += Timestamp::TimeVal(3600) * Timestamp::resolution();
    return t;
}

} // namespace

TEST_F(RemoteEvents, EventsReachLiveSubscribers)
{
    CalculatorEventSubscriber& forever = addSubscriber("s1");
    CalculatorEventSubscriber& later = addSubscriber("s2");
    CalculatorEventSubscriber& expired = addSubscriber("s3");
    // An expiry of 0 means that the subscription has no end, whereas 1 is a real time long past,
    // so s3 has already expired when it subscribes.
    pDispatcher->subscribe("s1", "s1", Timestamp(0));
    pDispatcher->subscribe("s2", "s2", inOneHour());
    pDispatcher->subscribe("s3", "s3", Timestamp(1));

    // This first event drops s3 before a transport is made for it, so creates stays at 2 through
    // both events.
    pDispatcher->resultReady(5);
    pDispatcher->resultReady(6);
    EXPECT_EQ((std::vector<Int32>{5, 6}), forever.received);
    EXPECT_EQ((std::vector<Int32>{5, 6}), later.received);
    EXPECT_TRUE(expired.received.empty());
    EXPECT_EQ(2u, pDispatcher->subscribers().size());
    EXPECT_EQ(0u, pDispatcher->subscribers().count("s3"));
    // One transport per subscriber, made on the first event.
    EXPECT_EQ(2, pFactory->creates);
}

TEST_F(RemoteEvents, RenewalKeepsEndPointAndTransport)
{
    addSubscriber("s1");
    pDispatcher->subscribe("s1", "s1", Timestamp(0));
    // No event is sent in this test: asking for the attributes is what makes the transport, and
    // the count of 1 below comes from here.
    AttributedObject& first = pDispatcher->attributes("s1");
    // For a subscriber already in the table the new end point is ignored and just the expiry
    // changes, from none to one hour ahead.
    pDispatcher->subscribe("s1", "elsewhere", inOneHour());
    EXPECT_EQ(&first, &pDispatcher->attributes("s1"));
    EXPECT_EQ(1, pFactory->creates);
    const EventDispatcher::SubscriberInfo& info = *pDispatcher->subscribers().at("s1");
    EXPECT_EQ("s1", info.endPoint);
    // Converting to double before the division keeps fractions of a second; the tolerance of one
    // second covers the time that passes between subscribing and checking.
    EXPECT_NEAR(3600.0, double(info.expiresAt.remaining().totalMicroseconds()) / Timespan::SECONDS, 1.0);
}

TEST_F(RemoteEvents, RenewOnlyKnowsLiveSubscribers)
{
    addSubscriber("s1");
    pDispatcher->subscribe("s1", "s1", Timestamp(0));
    pDispatcher->subscribe("s2", "s2", Timestamp(1));
    EXPECT_TRUE(pDispatcher->renew("s1", inOneHour()));
    EXPECT_FALSE(pDispatcher->renew("s2", inOneHour())); // expired: dropped
    // Renewing an unknown name must not add it to the table, as the count for "unknown" confirms
    // below.
    EXPECT_FALSE(pDispatcher->renew("unknown", inOneHour()));
    EXPECT_EQ(1u, pDispatcher->subscribers().size());
    EXPECT_EQ(0u, pDispatcher->subscribers().count("unknown"));

    // A subscriber may come with its transport already made.
    AutoPtr<Transport> pTransport = TransportFactoryManager::instance().createTransport("loopevents", "s3");
    CalculatorEventSubscriber& third = addSubscriber("s3");
    pDispatcher->subscribe("s3", pTransport, Timestamp(0));
    // The attributes of a subscriber are those of its transport, so the same address shows that
    // the given transport was taken over and not replaced.
    EXPECT_EQ(pTransport.get(), &pDispatcher->attributes("s3"));
    pDispatcher->resultReady(7);
    EXPECT_EQ(std::vector<Int32>{7}, third.received);
    EXPECT_EQ("s3", pDispatcher->subscribers().at("s3")->endPoint);
}

// An expiry is kept on the monotonic clock: an hour's step of the wall clock
// either way neither ends a subscription early nor keeps one past its time.
TEST_F(RemoteEvents, AStepOfTheWallClockNeitherEndsNorProlongsASubscription)
{
    // In microseconds this is 3,600,000,000, more than a 32-bit int can hold, hence the LL.
    const long long hour = 3600LL * 1000000;
    addSubscriber("s1");
    pDispatcher->subscribe("s1", "s1", inOneHour());
    {
        // Two hours forward puts the wall clock an hour past s1's expiry; a comparison with wall
        // time would drop s1 here.
        Kivo::Test::WallClockStep stepped(2 * hour);
        EXPECT_EQ(1u, pDispatcher->liveSubscribers());
        EXPECT_TRUE(pDispatcher->renew("s1", inOneHour()));
    }
    Timestamp soon;
    // 200,000 microseconds, a fifth of a second. Once the clock is set back an hour, an expiry on
    // wall time would come an hour late, far beyond the five seconds waited below.
    soon += 200000;
    pDispatcher->subscribe("s2", "s2", soon);
    Kivo::Test::WallClockStep stepped(-hour);
    const auto live = [&](const std::string& subscriber)
    {
        // An expired entry stays in the table until a call looks for it. liveSubscribers does so,
        // and without it the count would never change while waiting.
        pDispatcher->liveSubscribers();
        return pDispatcher->subscribers().count(subscriber) == 1;
    };
    EXPECT_TRUE(live("s2"));
    EXPECT_TRUE(Kivo::Test::waitUntil([&] { return !live("s2"); }, std::chrono::seconds(5)));
    EXPECT_TRUE(live("s1"));
}

TEST_F(RemoteEvents, UnknownSubscriber)
{
    // The message names the subscriber that was asked for, and attributes refuses an unknown name
    // with the same exception type instead of adding it.
    EXPECT_EQ("event subscriber: u",
              thrownMessage<Kivo::NotFoundException>([&] { pDispatcher->unsubscribe("u"); }));
    EXPECT_THROW(pDispatcher->attributes("u"), Kivo::NotFoundException);
    addSubscriber("s1");
    pDispatcher->subscribe("s1", "s1", Timestamp(0));
    pDispatcher->unsubscribe("s1");
    EXPECT_TRUE(pDispatcher->subscribers().empty());
}

TEST_F(RemoteEvents, FailingSubscriberDoesNotStopTheOthers)
{
    CalculatorEventSubscriber& good = addSubscriber("s2");
    pDispatcher->subscribe("s1", "unreachable", Timestamp(0));
    pDispatcher->subscribe("s2", "s2", Timestamp(0));
    // A subscriber nobody serves fails at sending, not at connecting.
    pDispatcher->subscribe("s3", "nobody", Timestamp(0));

    pDispatcher->resultReady(1);
    EXPECT_EQ(std::vector<Int32>{1}, good.received);
    // A failed connect leaves the entry without a transport, which is why the next event tries to
    // connect again.
    EXPECT_TRUE(pDispatcher->subscribers().at("s1")->pTransport.isNull());
    // Attempts that fail to connect are counted too, so the second event adds one for s1, while s2
    // and s3 keep the transports they have.
    int createsAfterFirst = pFactory->creates;

    pDispatcher->resultReady(2);
    EXPECT_EQ((std::vector<Int32>{1, 2}), good.received);
    // Only the subscriber that could not connect gets a new transport.
    EXPECT_EQ(createsAfterFirst + 1, pFactory->creates);
    EXPECT_EQ(3u, pDispatcher->subscribers().size());
}

// A subscriber that misses an event stays subscribed: the loss is logged
// with the subscriber, where its events go, and the reason, whichever way
// the event is sent.
TEST_F(RemoteEvents, AFailedDeliveryIsLoggedWithSubscriberAndReason)
{
    const struct
    {
        const char* way;
        std::function<void(CalculatorEventDispatcher&)> send;
    } rows[] = {
        {"under the mutex", [](CalculatorEventDispatcher& d) { d.resultReady(1); }},
        {"dispatched", [](CalculatorEventDispatcher& d) { d.resultReadyDispatched(1); }},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.way);
        // A new dispatcher for each way of sending starts without subscribers or transports, so
        // both rows meet the same failures.
        AutoPtr<CalculatorEventDispatcher> pEvents = new CalculatorEventDispatcher;
        CalculatorEventSubscriber& good = addSubscriber("s2");
        pEvents->subscribe("s1", "unreachable", Timestamp(0));
        pEvents->subscribe("s2", "s2", Timestamp(0));
        pEvents->subscribe("s3", "nobody", Timestamp(0));
        // Created after the subscriptions, so the recorded texts are those of the delivery alone.
        Kivo::Test::LogRecorder log("Drovik.EventDispatcher");
        row.send(*pEvents);
        EXPECT_EQ(std::vector<Int32>{1}, good.received);
        const std::vector<std::string> expected{
            "Cannot deliver an event to subscriber s1 at unreachable: I/O error: cannot connect: unreachable",
            "Cannot deliver an event to subscriber s3 at nobody: Drovik Exception: Unknown service: nobody"};
        EXPECT_EQ(expected, log.texts());
    }
}

// Without a transport factory of its protocol no event could reach a
// subscriber: the subscription is refused when it is made, with the
// reason, instead of being kept and every event lost.
TEST_F(RemoteEvents, ASubscriptionNoEventCouldReachIsRefused)
{
    // Constructed while the factory may still be registered: the check belongs to subscribe, not
    // to the constructor.
    AutoPtr<CalculatorEventDispatcher> pOther = new CalculatorEventDispatcher;
    TransportFactoryManager::instance().unregisterFactory("loopevents");
    EXPECT_EQ("loopevents: no transport factory is registered to deliver events to s",
              thrownMessage<UnknownTransportException>([&] { pOther->subscribe("s", "s", Timestamp(0)); }));
    // The refusal leaves no half-made entry behind, neither in the count nor for attributes.
    EXPECT_EQ(0u, pOther->liveSubscribers());
    EXPECT_THROW(pOther->attributes("s"), Kivo::NotFoundException);
}

TEST(EventSubscriber, IsASkeletonWithAURI)
{
    // The URI comes back unchanged, with its fragment "#1".
    AutoPtr<EventSubscriber> pSubscriber = new EventSubscriber("loop://h:1/loop/Calculator/c1#1");
    EXPECT_EQ("loop://h:1/loop/Calculator/c1#1", pSubscriber->uri());
}
