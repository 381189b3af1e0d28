/*
 * Exercises the proxy, skeleton, remote object, event dispatcher and event subscriber of the time
 * service together over the in-process recording protocol, then the service object alone. The
 * fixture connects a proxy to the end point "server", whose target invokes the skeleton on the
 * remote object around the service. Calls run from proxy to service; events run the other way,
 * from the service through a dispatcher to the subscribers' end points. Tests check the tokens
 * recorded at both ends, the faults and exceptions that come back, and the state left in the
 * service and the listener.
 */
#include "kivo/delegate.h"
#include "kivo/drovik/drovikexception.h"
#include "kivo/drovik/transportfactorymanager.h"
#include "kivo/exception.h"
#include "kivo/functiondelegate.h"
#include "kivo/sharedptr.h"
#include "kivo/testsupport/logrecorder.h"
#include "kivo/testsupport/waituntil.h"
#include "recordingtransport.h"
#include "services/timeservice.h"
#include "services/timeserviceeventdispatcher.h"
#include "services/timeserviceeventsubscriber.h"
#include "services/timeserviceproxy.h"
#include "services/timeserviceremoteobject.h"
#include "services/timeserviceskeleton.h"
#include "testservice.h"

#include <gtest/gtest.h>

#include <functional>
#include <regex>
#include <string>
#include <vector>

using namespace Services;
using namespace TimeServiceTest;
using Kivo::AutoPtr;
using Kivo::DateTime;
using Kivo::Drovik::RemoteException;
using Kivo::Drovik::SerializerBase;

namespace
{

// Date and time as they travel in messages: always six fraction digits and a final Z, as in
// 2100-01-02T03:04:05.006007Z.
const std::string UTC_TEXT = R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{6}Z)";

// The patterns are regular expressions that have to match whole tokens, so a literal dot needs
// escaping. The sizes are asserted first because the loop indexes both lists; that assertion
// leaves only this helper, and the calling test goes on.
void expectTokens(const std::vector<std::string>& patterns, const Tokens& tokens)
{
    ASSERT_EQ(patterns.size(), tokens.size()) << ::testing::PrintToString(tokens);
    for (std::size_t i = 0; i < patterns.size(); ++i)
        EXPECT_TRUE(std::regex_match(tokens[i], std::regex(patterns[i])))
            << tokens[i] << " vs " << patterns[i];
}

// Exposes the subscriber table of a dispatcher.
class InspectableDispatcher : public TimeServiceEventDispatcher
{
public:
    using TimeServiceEventDispatcher::TimeServiceEventDispatcher;

    std::vector<std::string> subscriberURIs()
    {
        // The table is copied under the dispatcher's own lock, so the caller can compare it
        // without holding anything.
        Kivo::FastMutex::ScopedLock lock(_mutex);
        std::vector<std::string> uris;
        for (const auto& entry : _subscribers)
            uris.push_back(entry.first);
        return uris;
    }
};

// An event listener that counts what it is asked to do and fails on demand.
class FakeEventListener : public Kivo::Drovik::Test::LoopListener
{
public:
    FakeEventListener() : LoopListener("fake:1") {}

    // Counts the attempt and keeps the subscriber before failing, so a test can still send an
    // event to a subscriber whose registration was refused.
    void subscribeToEvents(AutoPtr<Kivo::Drovik::EventSubscriber> pSubscriber) override
    {
        ++subscribes;
        lastSubscriber = pSubscriber;
        if (failSubscribe)
            throw Kivo::IOException("cannot subscribe");
    }
    void unsubscribeFromEvents(AutoPtr<Kivo::Drovik::EventSubscriber>) override
    {
        ++unsubscribes;
        if (failUnsubscribe)
            throw Kivo::IOException("cannot unsubscribe");
    }

    int subscribes = 0;
    int unsubscribes = 0;
    bool failSubscribe = false;
    bool failUnsubscribe = false;
    AutoPtr<Kivo::Drovik::EventSubscriber> lastSubscriber;
};

// A time service object served by its skeleton at the end point "server"
// of the recording protocol, and a proxy connected to it.
class TimeServiceClasses : public ::testing::Test
{
protected:
    // The order matters: the proxy finds its transport through the registered factory, and
    // connecting throws unless the target "server" exists. The target notes in served whether the
    // skeleton found a handler.
    void SetUp() override
    {
        Kivo::Drovik::TransportFactoryManager::instance().registerFactory(
            RecordingTransportFactory::PROTOCOL, new RecordingTransportFactory(deliveries));
        deliveries.targets["server"] = [this](RecordingServerTransport& t)
        { served.push_back(pSkeleton->invoke(t, pObject)); };
        pProxy->drovik__connect(RecordingTransportFactory::PROTOCOL, "server");
    }

    void TearDown() override
    {
        // The factory refers to this fixture's deliveries, so it has to be gone from the global
        // manager before the fixture is destroyed.
        Kivo::Drovik::TransportFactoryManager::instance().unregisterFactory(
            RecordingTransportFactory::PROTOCOL);
    }

    RecordingTransport& clientTransport()
    {
        // The cast to a reference throws if the proxy was given another kind of transport, rather
        // than yielding a null pointer.
        return dynamic_cast<RecordingTransport&>(pProxy->drovik__transport());
    }

    // Serves a request written by write and returns what the server wrote.
    Tokens serve(const std::string& name, const std::function<void(RecordingSerializer&)>& write,
                 std::string& faultText)
    {
        // The message is written by hand, bypassing the proxy, which makes it possible to send
        // names and values that the proxy would not produce.
        std::ostringstream request;
        RecordingSerializer ser;
        ser.setup(request);
        ser.serializeEndPoint("TheClock", "TimeService");
        ser.serializeMessageBegin(name, SerializerBase::MESSAGE_REQUEST);
        write(ser);
        ser.serializeMessageEnd(name, SerializerBase::MESSAGE_REQUEST);
        RecordingServerTransport server(request.str());
        served.push_back(pSkeleton->invoke(server, pObject));
        std::istringstream answer(server.answer());
        Kivo::Drovik::BinaryDeserializer reader;
        reader.setup(answer);
        std::string replyName;
        try
        {
            // Looking up a fault message throws it as a RemoteException, which is how its text is
            // obtained. For a regular reply faultText is left as it was.
            reader.findMessage(replyName);
        }
        catch (RemoteException& exc)
        {
            faultText = exc.message();
        }
        return server.serializer.tokens;
    }

    // Declared first and so destroyed last: the proxy's transport holds a reference to it.
    Deliveries deliveries;
    Kivo::SharedPtr<TimeService> pService{new TimeService};
    AutoPtr<TimeServiceRemoteObject> pObject{new TimeServiceRemoteObject("TheClock", pService)};
    AutoPtr<TimeServiceSkeleton> pSkeleton{new TimeServiceSkeleton};
    AutoPtr<TimeServiceProxy> pProxy{new TimeServiceProxy("TheClock")};
    std::vector<bool> served;
};

} // namespace

TEST_F(TimeServiceClasses, CallsTravelInTheirLayout)
{
    struct Case
    {
        const char* name;
        std::function<void(ITimeService&)> call;
        std::vector<std::string> request;
        std::vector<std::string> reply;
    };
    // The DateTime of the second case ends in 6 milliseconds and 7 microseconds, which has to
    // appear as the fraction .006007 and shows that no digits are lost.
    const Case cases[] = {
        {"currentTime",
         [](ITimeService& clock)
         {
             // Whole seconds are compared, so the fraction cannot fail the test: 10.900000 before
             // the call and 10.000000 in the reply both count as 10. The next check limits the
             // difference to less than five seconds.
             DateTime before;
             DateTime time = clock.currentTime();
             EXPECT_LE(before.timestamp().epochMicroseconds() / 1000000,
                       time.timestamp().epochMicroseconds() / 1000000);
             EXPECT_LT(time - before, Kivo::Timespan(5, 0));
         },
         {"request:currentTime", "end"},
         {"reply:currentTimeReply", "return=" + UTC_TEXT, "end"}},
        {"wakeMeUp",
         [](ITimeService& clock) { clock.wakeMeUp(DateTime(2100, 1, 2, 3, 4, 5, 6, 7), "Good morning!"); },
         {"request:wakeMeUp", R"(time=2100-01-02T03:04:05\.006007Z)", "message=Good morning!", "end"},
         {"reply:wakeMeUpReply", "end"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        c.call(*pProxy);
        RecordingTransport& transport = clientTransport();
        expectTokens(c.request, transport.serializer.tokens);
        // The receiving end looks up the message name before it reads the message, so its tokens
        // are those of the request with one "find:" entry in front.
        std::vector<std::string> serverRead{std::string("find:") + c.name};
        serverRead.insert(serverRead.end(), c.request.begin(), c.request.end());
        expectTokens(serverRead, deliveries.read["server"].back());
        expectTokens(c.reply, deliveries.written["server"].back());
        expectTokens(c.reply, transport.deserializer.tokens);
        // No message of the service carries a namespace attribute.
        EXPECT_FALSE(transport.hasAttribute(SerializerBase::PROP_NAMESPACE));
    }
    // The call for the year 2100 cannot come due during the test and is still pending.
    EXPECT_EQ(1u, pService->pendingCalls(""));
    EXPECT_EQ(2, clientTransport().endRequests);
}

TEST_F(TimeServiceClasses, BadRequestsAreAnsweredWithOneFaultNamedAfterThem)
{
    struct Case
    {
        const char* name;
        std::function<void(RecordingSerializer&)> write;
        const char* faultText;
    };
    // The first name differs from a known one only in the case of a letter. The second request
    // lacks its message, so reading runs past the end. The third has month 13 and day 45.
    const Case cases[] = {
        {"CurrentTime", [](RecordingSerializer&) {}, "CurrentTime"},
        {"wakeMeUp",
         [](RecordingSerializer& s) { s.serialize("time", std::string("2100-01-02T03:04:05.000000Z")); },
         "unexpected end of, or bad stream"},
        {"wakeMeUp",
         [](RecordingSerializer& s)
         {
             s.serialize("time", std::string("2100-13-45T03:04:05.000000Z"));
             s.serialize("message", std::string("m"));
         },
         "Illegal dateTime value in time: 2100-13-45T03:04:05.000000Z"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.faultText);
        std::string faultText;
        // A fault carries the request's own name, without the "Reply" suffix of a regular answer.
        // Exactly two tokens means that no partial reply was written before it.
        expectTokens({std::string("fault:") + c.name, "end"}, serve(c.name, c.write, faultText));
        EXPECT_NE(std::string::npos, faultText.find(c.faultText)) << faultText;
    }
    // Only the unknown name missed its handler; the service was never called.
    EXPECT_EQ((std::vector<bool>{false, true, true}), served);
    EXPECT_EQ(0u, pService->pendingCalls(""));
}

TEST_F(TimeServiceClasses, AFaultReachesTheCallerAndTheNextCallWorks)
{
    // Far enough ahead that no call comes due during the test, which would free a place and let
    // the extra call through.
    const DateTime farFuture(2100, 1, 1);
    for (std::size_t i = 0; i < TimeService::MAX_PENDING_PER_PEER; ++i)
        pProxy->wakeMeUp(farFuture, "later");
    try
    {
        pProxy->wakeMeUp(farFuture, "one too many");
        FAIL() << "no fault";
    }
    catch (RemoteException& exc)
    {
        EXPECT_NE(std::string::npos, exc.message().find("too many pending wake-up calls")) << exc.message();
    }
    // The last delivery is the refused call: it was answered with the fault alone.
    expectTokens({"fault:wakeMeUp", "end"}, deliveries.written["server"].back());
    EXPECT_EQ(TimeService::MAX_PENDING_PER_PEER, pService->pendingCalls(""));
    // The connection is still usable after the fault. Together with the refused call this makes
    // the limit plus two requests, which is the count checked next.
    pProxy->currentTime();
    // Every call ended its request, the failed one included.
    EXPECT_EQ(static_cast<int>(TimeService::MAX_PENDING_PER_PEER) + 2, clientTransport().endRequests);
}

TEST_F(TimeServiceClasses, WakeUpReachesEachLiveSubscriberOnce)
{
    // The client: a proxy with a subscriber, reached at "c" and "d".
    AutoPtr<TimeServiceProxy> pClient = new TimeServiceProxy("TheClock");
    AutoPtr<TimeServiceEventSubscriber> pSubscriber = new TimeServiceEventSubscriber("server", pClient.get());
    // Both end points lead to the same subscriber, so one round raises the client's event twice,
    // once for each delivery.
    for (const char* endPoint : {"c", "d"})
        deliveries.targets[endPoint] = [&](RecordingServerTransport& t) { pSubscriber->invoke(t, nullptr); };
    std::vector<std::string> received;
    struct Receiver
    {
        std::vector<std::string>* pReceived;
        void onWakeUp(const void* pSender, const std::string& message)
        {
            // An event that arrives from a remote service has no local sender, so the proxy raises
            // it with null.
            EXPECT_EQ(nullptr, pSender);
            pReceived->push_back(message);
        }
    } receiver{&received};
    // With true the delegate passes the sender to the method; with false, as used further down,
    // the method gets the argument alone.
    pClient->wakeUp += Kivo::Delegate<Receiver, const std::string, true>(&receiver, &Receiver::onWakeUp);

    AutoPtr<InspectableDispatcher> pDispatcher =
        new InspectableDispatcher(pObject.get(), RecordingTransportFactory::PROTOCOL);
    // "a" has expired, "b" cannot be reached, "c" and "d" can.
    pDispatcher->subscribe("a", "a", Kivo::Timestamp(1));
    // A time of zero means that the subscription does not expire, whereas 1, as given for "a", is
    // a moment long past.
    pDispatcher->subscribe("b", "b", Kivo::Timestamp(0));
    pDispatcher->subscribe("c", "c", Kivo::Timestamp(0));
    Kivo::Timestamp inOneHour;
    // Converts 3600 seconds to timestamp units by multiplying with the number of units per second.
    inOneHour += Kivo::Timestamp::TimeVal(3600) * Kivo::Timestamp::resolution();
    pDispatcher->subscribe("d", "d", inOneHour);

    // Raised on the remote object with a null sender, the event starts no round: even the expired
    // "a" stays in the table.
    pObject->wakeUp(nullptr, "ignored");
    EXPECT_EQ((std::vector<std::string>{"a", "b", "c", "d"}), pDispatcher->subscriberURIs());

    {
        Kivo::Test::LogRecorder log("Drovik.EventDispatcher");
        pService->wakeUp(this, "Good morning!");
        // The unreachable one misses it, and the log says so.
        ASSERT_EQ(1u, log.texts().size());
        EXPECT_EQ(0u, log.texts()[0].find("Cannot deliver an event to subscriber b: ")) << log.texts()[0];
    }
    // One message through "c" and one through "d".
    EXPECT_EQ((std::vector<std::string>{"Good morning!", "Good morning!"}), received);
    for (const char* endPoint : {"c", "d"})
    {
        ASSERT_EQ(1u, deliveries.read[endPoint].size());
        expectTokens({"find:wakeUp", "event:wakeUp", "value=Good morning!", "end"},
                     deliveries.read[endPoint][0]);
    }
    // Uses count() because operator[] would insert an empty entry for "a".
    EXPECT_EQ(0u, deliveries.read.count("a"));
    // The round removed the expired subscriber but kept the unreachable one, which gets another
    // attempt with the next event.
    EXPECT_EQ((std::vector<std::string>{"b", "c", "d"}), pDispatcher->subscriberURIs());

    // A delegate that throws ends that notification and nothing else.
    auto fail = [](const std::string&) { throw Kivo::IllegalStateException("delegate"); };
    pClient->wakeUp.clear();
    // The unary plus turns the lambda into the plain function pointer that the delegate takes.
    pClient->wakeUp += Kivo::FunctionDelegate<const std::string, false>(+fail);
    // Added after the throwing delegate, so it is not reached: received stays at two messages.
    pClient->wakeUp += Kivo::Delegate<Receiver, const std::string, true>(&receiver, &Receiver::onWakeUp);
    EXPECT_NO_THROW(pService->wakeUp(this, "again"));
    EXPECT_EQ(2u, received.size());
    // A delivery is recorded only if its target returned, so a second entry for "d" shows that the
    // subscriber kept the exception to itself and that the round went on past "c".
    EXPECT_EQ(2u, deliveries.read["d"].size());
}

TEST_F(TimeServiceClasses, ARemoteExceptionEndsTheRound)
{
    deliveries.targets["r"] = [](RecordingServerTransport&) { throw RemoteException("refused"); };
    // Reads nothing, yet a delivery here would still leave an entry with an empty token list, so
    // the count of zero below proves that "s" was not reached.
    deliveries.targets["s"] = [](RecordingServerTransport&) {};
    AutoPtr<InspectableDispatcher> pDispatcher =
        new InspectableDispatcher(pObject.get(), RecordingTransportFactory::PROTOCOL);
    pDispatcher->subscribe("r", "r", Kivo::Timestamp(0));
    pDispatcher->subscribe("s", "s", Kivo::Timestamp(0));
    // Unlike the IOException of an unreachable subscriber, which is logged and passed over, a
    // RemoteException from "r" leaves the dispatcher and comes out of the service's own event
    // call.
    EXPECT_THROW(pService->wakeUp(this, "m"), RemoteException);
    EXPECT_EQ(0u, deliveries.read.count("s"));
    // The lock was released on the way out.
    pDispatcher->unsubscribe("r");
}

TEST_F(TimeServiceClasses, EventsSwitchOnAndOffConsistently)
{
    AutoPtr<FakeEventListener> pListener = new FakeEventListener;
    AutoPtr<FakeEventListener> pOther = new FakeEventListener;
    using Kivo::Drovik::DrovikException;

    // Off while off does nothing, whatever the listener.
    pProxy->drovik__enableEvents(nullptr, false);
    // Switching on needs a listener to subscribe with, so null is refused here.
    EXPECT_THROW(pProxy->drovik__enableEvents(nullptr, true), DrovikException);

    pProxy->drovik__enableEvents(pListener, true);
    // Repeating the request with the same listener changes nothing; the count stays at one.
    pProxy->drovik__enableEvents(pListener, true);
    EXPECT_EQ(1, pListener->subscribes);
    // The subscriber is registered under the end point the proxy is connected to.
    EXPECT_EQ("server", pListener->lastSubscriber->uri());
    // Events can be switched off only through the listener they were switched on with.
    EXPECT_THROW(pProxy->drovik__enableEvents(pOther, false), DrovikException);

    // A failing unsubscription still leaves events off.
    pListener->failUnsubscribe = true;
    EXPECT_THROW(pProxy->drovik__enableEvents(pListener, false), Kivo::IOException);
    EXPECT_EQ(1, pListener->unsubscribes);
    pListener->failUnsubscribe = false;

    // A failing subscription leaves events off and a subscriber that no
    // longer reaches the proxy.
    int fired = 0;
    struct Counter
    {
        int* pFired;
        void onWakeUp(const std::string&) { ++*pFired; }
    } counter{&fired};
    pProxy->wakeUp += Kivo::Delegate<Counter, const std::string, false>(&counter, &Counter::onWakeUp);
    pListener->failSubscribe = true;
    // That this subscribes again, instead of returning at once, shows that the failed
    // unsubscription above did switch events off.
    EXPECT_THROW(pProxy->drovik__enableEvents(pListener, true), Kivo::IOException);
    // Leads events to the subscriber the listener kept from the refused subscription, as if the
    // server still knew of it.
    deliveries.targets["orphan"] = [&](RecordingServerTransport& t)
    { pListener->lastSubscriber->invoke(t, nullptr); };
    AutoPtr<InspectableDispatcher> pDispatcher =
        new InspectableDispatcher(pObject.get(), RecordingTransportFactory::PROTOCOL);
    pDispatcher->subscribe("orphan", "orphan", Kivo::Timestamp(0));
    pService->wakeUp(this, "m");
    // The subscriber does read the event, but with its proxy detached it has nowhere to raise it,
    // so the counter stays at zero.
    EXPECT_EQ(1u, deliveries.read["orphan"].size());
    EXPECT_EQ(0, fired);
    pListener->failSubscribe = false;

    // Dropping a proxy with events on unsubscribes once and throws nothing.
    pProxy->drovik__enableEvents(pListener, true);
    // Makes the unsubscription fail while the proxy is destroyed, where an exception that got out
    // would end the program.
    pListener->failUnsubscribe = true;
    const int unsubscribes = pListener->unsubscribes;
    // Clearing the fixture's pointer destroys the proxy. The listener, held by the test, survives
    // it and can be asked for its count.
    EXPECT_NO_THROW(pProxy = nullptr);
    EXPECT_EQ(unsubscribes + 1, pListener->unsubscribes);
}

TEST(TimeServiceObject, WakeUpCallsRunWhenDueAndGoWithTheObject)
{
    std::vector<std::string> received;
    // Guards received, which the service may extend while the test is polling its size.
    Kivo::FastMutex mutex;
    struct Receiver
    {
        std::vector<std::string>* pReceived;
        Kivo::FastMutex* pMutex;
        void onWakeUp(const void* pSender, const std::string& message)
        {
            // Here the receiver is attached to the service itself, so there is a sender, in
            // contrast to an event raised by a proxy.
            EXPECT_NE(nullptr, pSender);
            Kivo::FastMutex::ScopedLock lock(*pMutex);
            pReceived->push_back(message);
        }
    } receiver{&received, &mutex};
    auto count = [&]
    {
        Kivo::FastMutex::ScopedLock lock(mutex);
        return received.size();
    };
    {
        // The inner scope destroys the service while the receiver, the mutex and the list, all
        // declared outside, are still there for a late callback.
        TimeService service;
        service.wakeUp += Kivo::Delegate<Receiver, const std::string, true>(&receiver, &Receiver::onWakeUp);
        // A time already past comes due at once; one event per call.
        const DateTime past(2000, 1, 1);
        service.wakeMeUp(past, "first");
        service.wakeMeUp(past, "second");
        EXPECT_TRUE(Kivo::Test::waitUntil([&] { return count() == 2; }));
        // Waited for separately, since the event may be seen before its call has left the pending
        // count.
        EXPECT_TRUE(Kivo::Test::waitUntil([&] { return service.pendingCalls("") == 0; }));

        DateTime soon;
        // 300000 microseconds, or 0.3 seconds: long enough for the call to be still pending at the
        // check below and for the service to be destroyed before it comes due.
        soon += Kivo::Timespan(0, 300000);
        service.wakeMeUp(soon, "dropped");
        EXPECT_EQ(1u, service.pendingCalls(""));
    }
    // Twice the delay of the dropped call, so if it had outlived the service it would have arrived
    // by now and made the count three.
    Kivo::Thread::sleep(600);
    EXPECT_EQ(2u, count());
}
