#include "kivo/drovik/eventdispatcher.h"
#include "kivo/drovik/eventsubscriber.h"
#include "kivo/drovik/methodhandler.h"
#include "kivo/drovik/orb.h"
#include "kivo/drovik/tcp/connectionmanager.h"
#include "kivo/drovik/tcp/listener.h"
#include "kivo/drovik/tcp/transport.h"
#include "kivo/drovik/tcp/transportfactory.h"
#include "kivo/event.h"
#include "kivo/thread.h"
#include "kivo/threadpool.h"
#include "kivo/timespan.h"
#include "servedcalculator.h"
#include "tcptestsupport.h"
#include "testservice.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

using namespace Kivo::Drovik;
using namespace Kivo::Drovik::TCP::Testing;
using Kivo::AutoPtr;
using Kivo::Int32;
using Kivo::Drovik::Test::Calculator;
using Kivo::Drovik::Test::CalculatorProxyFactory;
using Kivo::Drovik::Test::CalculatorRemoteObject;
using Kivo::Drovik::Test::CalculatorSkeleton;
using Kivo::Test::waitUntil;

namespace
{

const std::string EVENT_NAME("resultReady");

class CalculatorEventDispatcher : public EventDispatcher
{
public:
    CalculatorEventDispatcher() : EventDispatcher("tcp") {}

    void resultReady(Int32 value)
    {
        deliverEvent("calc1", Calculator::TYPE_ID, EVENT_NAME,
                     [value](Serializer& ser) { ser.serialize("value", value); });
    }

    std::vector<std::string> subscriberURIs()
    {
        Kivo::FastMutex::ScopedLock lock(_mutex);
        std::vector<std::string> uris;
        for (const auto& entry : _subscribers)
            uris.push_back(entry.first);
        return uris;
    }

    Kivo::MonotonicClock::TimeVal expiry(const std::string& uri)
    {
        Kivo::FastMutex::ScopedLock lock(_mutex);
        return _subscribers.at(uri)->expiresAt.value();
    }
};

class CalculatorEventSubscriber : public EventSubscriber
{
public:
    class Handler : public MethodHandler
    {
    public:
        explicit Handler(CalculatorEventSubscriber& owner) : _owner(owner) {}

        void invoke(ServerTransport&, Deserializer& deser, AutoPtr<RemoteObject>) override
        {
            Int32 value = 0;
            deser.deserializeMessageBegin(EVENT_NAME, SerializerBase::MESSAGE_EVENT);
            deser.deserialize("value", true, value);
            deser.deserializeMessageEnd(EVENT_NAME, SerializerBase::MESSAGE_EVENT);
            if (const int delay = _owner.handlingMilliseconds)
                Kivo::Thread::sleep(delay);
            Kivo::FastMutex::ScopedLock lock(_owner._mutex);
            _owner._received.push_back(value);
        }

    private:
        CalculatorEventSubscriber& _owner;
    };

    explicit CalculatorEventSubscriber(const std::string& uri) : EventSubscriber(uri)
    {
        addMethodHandler(EVENT_NAME, new Handler(*this));
    }

    std::vector<Int32> received()
    {
        Kivo::FastMutex::ScopedLock lock(_mutex);
        return _received;
    }

    // How long handling each event takes.
    std::atomic<int> handlingMilliseconds{0};

private:
    Kivo::FastMutex _mutex;
    std::vector<Int32> _received;
};

// Sends one subscription frame as a peer may, whatever its text.
void sendSubscriptionFrame(TCP::Connection& connection, Kivo::UInt32 type, const std::string& text)
{
    TCP::Frame::Ptr pFrame = new TCP::Frame(
        type, 0, TCP::FRAME_FLAG_EOM, static_cast<Kivo::UInt16>(TCP::FRAME_OFFSET_PAYLOAD + text.size()));
    std::memcpy(pFrame->payloadBegin(), text.data(), text.size());
    pFrame->setPayloadSize(static_cast<Kivo::UInt16>(text.size()));
    connection.sendFrame(pFrame);
}

// Holds every free thread of a pool until released (or destroyed).
class PoolFiller : public Kivo::Runnable
{
public:
    explicit PoolFiller(Kivo::ThreadPool& pool)
    {
        for (int i = 0; i < pool.capacity(); ++i)
        {
            try
            {
                pool.start(*this);
                ++_holding;
            }
            catch (const Kivo::NoThreadAvailableException&)
            {
                break;
            }
        }
    }

    ~PoolFiller() override
    {
        release();
        EXPECT_TRUE(waitUntil([this] { return _holding.load() == 0; }));
    }

    void release() { _released.set(); }

    void run() override
    {
        _released.wait();
        --_holding;
    }

private:
    std::atomic<int> _holding{0};
    Kivo::Event _released{false};
};

} // namespace

// A calculator with an event dispatcher served on 127.0.0.1 and a client
// event listener. One connection manager serves both sides, as in a
// process that both serves and subscribes: the server's events then find
// the server connection the subscription arrived on.
class TCPEventsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        pServed.reset(new ServedCalculator(manager, manager));
        pListener = pServed->pListener;
        uri = pServed->uri;
        pDispatcher = new CalculatorEventDispatcher;
        ORB::instance().registerEventDispatcher(uri, pDispatcher);
        pEventListener = new TCP::Listener(manager);
        pSubscriber = new CalculatorEventSubscriber(uri);
    }

    void TearDown() override
    {
        pEventListener = nullptr;
        pServed.reset();
        manager.shutdown();
        EXPECT_TRUE(waitUntil([&] { return pool.used() == 0; }));
        // Server connections run on the TCP server's workers and each counts
        // the listener until it is completely done with the manager.
        EXPECT_TRUE(waitUntil([&] { return pListener->referenceCount() == 1; }));
    }

    Kivo::ThreadPool pool{"events", 2, 16};
    TCP::ConnectionManager manager{pool};
    std::unique_ptr<ServedCalculator> pServed;
    AutoPtr<TCP::Listener> pListener;
    AutoPtr<TCP::Listener> pEventListener;
    AutoPtr<CalculatorEventDispatcher> pDispatcher;
    AutoPtr<CalculatorEventSubscriber> pSubscriber;
    std::string uri;
};

// A serving and a subscribing process: each its own pool and manager.
struct TwoManagers
{
    explicit TwoManagers(int clientThreads) : clientPool("client", 1, clientThreads) {}

    ~TwoManagers()
    {
        clientManager.shutdown();
        serverManager.shutdown();
    }

    Kivo::ThreadPool serverPool{"server", 2, 16};
    TCP::ConnectionManager serverManager{serverPool};
    Kivo::ThreadPool clientPool;
    TCP::ConnectionManager clientManager{clientPool};
};

// A subscriber of the client's event listener, subscribed to uri: the
// events go through transports of the server's manager.
struct SubscribedClient
{
    SubscribedClient(TwoManagers& managers, const std::string& uri)
        : pEventListener(new TCP::Listener(managers.clientManager)),
          pSubscriber(new CalculatorEventSubscriber(uri))
    {
        TCP::TransportFactory::unregisterFactory();
        TCP::TransportFactory::registerFactory(managers.serverManager);
        ORB::instance().registerEventDispatcher(uri, pDispatcher);
        pEventListener->subscribeToEvents(pSubscriber);
    }

    bool subscribed()
    {
        return waitUntil([&] { return pDispatcher->subscriberURIs().size() == 1; });
    }

    AutoPtr<CalculatorEventDispatcher> pDispatcher = new CalculatorEventDispatcher;
    AutoPtr<TCP::Listener> pEventListener;
    AutoPtr<CalculatorEventSubscriber> pSubscriber;
};

// A subscribing process whose connection manager has a pool of two threads,
// many subscribers on its connection, and events that take a while to
// handle: every event reaches every subscriber, in the order sent, though
// the pool is full most of the time.
TEST(TCPEventsFewThreadsTest, EveryEventReachesEverySubscriberInOrder)
{
    TwoManagers managers(2);
    TCP::ConnectionManager& serverManager = managers.serverManager;
    TCP::ConnectionManager& clientManager = managers.clientManager;
    {
        // The server's events go through transports of its own manager,
        // which holds the connections the subscriptions arrived on.
        ServedCalculator served(serverManager, serverManager);
        AutoPtr<CalculatorEventDispatcher> pDispatcher = new CalculatorEventDispatcher;
        ORB::instance().registerEventDispatcher(served.uri, pDispatcher);
        AutoPtr<TCP::Listener> pEventListener = new TCP::Listener(clientManager);
        const std::size_t subscriberCount = 6;
        std::vector<AutoPtr<CalculatorEventSubscriber>> subscribers;
        for (std::size_t i = 0; i < subscriberCount; ++i)
        {
            subscribers.push_back(new CalculatorEventSubscriber(served.uri));
            subscribers.back()->handlingMilliseconds = 2;
            pEventListener->subscribeToEvents(subscribers.back());
        }
        ASSERT_TRUE(waitUntil([&] { return pDispatcher->subscriberURIs().size() == subscriberCount; }));
        const Int32 events = 20;
        std::vector<Int32> sent;
        for (Int32 e = 0; e < events; ++e)
        {
            pDispatcher->resultReady(e);
            sent.push_back(e);
        }
        for (std::size_t i = 0; i < subscriberCount; ++i)
        {
            SCOPED_TRACE(i);
            CalculatorEventSubscriber& subscriber = *subscribers[i];
            EXPECT_TRUE(waitUntil([&] { return subscriber.received().size() >= sent.size(); },
                                  std::chrono::seconds(5)));
            EXPECT_EQ(sent, subscriber.received());
        }
        for (auto& pSubscriber : subscribers)
            pEventListener->unsubscribeFromEvents(pSubscriber);
    }
}

// A subscribing process whose pool is full when events come. An event
// waiting for a thread holds up no reading: a call on the same connection
// is answered meanwhile, and the event is handled once a thread is free.
// One that waits past the listener's time-out is dropped and logged, and
// the events after it still arrive.
TEST(TCPEventsFullPoolTest, EventWaitingForAThreadHoldsUpNoReadingAndExpires)
{
    TwoManagers managers(4);
    TCP::ConnectionManager& serverManager = managers.serverManager;
    TCP::ConnectionManager& clientManager = managers.clientManager;
    {
        // The proxy's transport is made on the client's manager, the
        // server's event transports then on the server's: calls and events
        // share the client's one connection.
        ServedCalculator served(clientManager, serverManager);
        AutoPtr<Kivo::Drovik::Test::CalculatorProxy> pProxy =
            new Kivo::Drovik::Test::CalculatorProxy("calc1");
        pProxy->drovik__connect(TCP::Transport::PROTOCOL, served.uri);
        ASSERT_EQ(pProxy->add(1, 2), 3);
        SubscribedClient client(managers, served.uri);
        ASSERT_TRUE(client.subscribed());
        auto& pDispatcher = client.pDispatcher;
        auto& pEventListener = client.pEventListener;
        auto& pSubscriber = client.pSubscriber;
        // The pool's threads in use while no event is served: the filler
        // below takes every other one.
        const int usedAtRest = managers.clientPool.used();
        {
            PoolFiller filler(managers.clientPool);
            pDispatcher->resultReady(7);
            Kivo::Thread::sleep(100);
            std::atomic<bool> answered{false};
            std::thread caller([&] { answered = pProxy->add(2, 3) == 5; });
            const bool answeredWhileFull =
                waitUntil([&] { return answered.load(); }, std::chrono::seconds(3));
            filler.release();
            caller.join();
            EXPECT_TRUE(answeredWhileFull);
            EXPECT_TRUE(answered);
        }
        EXPECT_TRUE(waitUntil([&] { return pSubscriber->received() == std::vector<Int32>{7}; },
                              std::chrono::seconds(5)));
        // The thread that served event 7 may still be on its way back to the
        // pool: a filler made before it is back would leave it free for 8.
        ASSERT_TRUE(waitUntil([&] { return managers.clientPool.used() <= usedAtRest; }));
        {
            LogRecorder log("Drovik.TCP.Connection");
            pEventListener->setTimeout(Kivo::Timespan(300 * Kivo::Timespan::MILLISECONDS));
            PoolFiller filler(managers.clientPool);
            pDispatcher->resultReady(8);
            EXPECT_TRUE(log.waitFor("Pool overflow", std::chrono::seconds(5)));
        }
        pDispatcher->resultReady(9);
        EXPECT_TRUE(waitUntil(
            [&] {
                return pSubscriber->received() == std::vector<Int32>{7, 9};
            },
            std::chrono::seconds(5)));
        pEventListener->unsubscribeFromEvents(pSubscriber);
    }
}

// An event that found the pool full starts soon after a thread frees, not
// at the next second's sweep; once the listener stops, no sweep starts it.
TEST(TCPEventsFullPoolTest, EventWaitingForAThreadStartsSoonAfterOneFreesUntilTheListenerStops)
{
    TwoManagers managers(4);
    {
        ServedCalculator served(managers.clientManager, managers.serverManager);
        SubscribedClient client(managers, served.uri);
        ASSERT_TRUE(client.subscribed());
        auto& pDispatcher = client.pDispatcher;
        auto& pSubscriber = client.pSubscriber;
        const int usedAtRest = managers.clientPool.used();
        {
            PoolFiller filler(managers.clientPool);
            pDispatcher->resultReady(7);
            Kivo::Thread::sleep(100);
        }
        EXPECT_TRUE(waitUntil([&] { return pSubscriber->received() == std::vector<Int32>{7}; },
                              std::chrono::milliseconds(500)));
        // As above: the thread that served 7 is back before the pool fills.
        ASSERT_TRUE(waitUntil([&] { return managers.clientPool.used() <= usedAtRest; }));
        {
            PoolFiller filler(managers.clientPool);
            pDispatcher->resultReady(8);
            Kivo::Thread::sleep(100);
            client.pEventListener->stop();
        }
        Kivo::Thread::sleep(TCP::Listener::EXPIRY_SWEEP_MS + 200);
        EXPECT_EQ(pSubscriber->received(), std::vector<Int32>{7});
        client.pEventListener->unsubscribeFromEvents(pSubscriber);
    }
}

TEST_F(TCPEventsTest, SubscribedClientReceivesEventsUntilItUnsubscribes)
{
    pEventListener->subscribeToEvents(pSubscriber);
    ASSERT_TRUE(waitUntil([&] { return pDispatcher->subscriberURIs().size() == 1; }));
    std::string subscriberURI = pDispatcher->subscriberURIs()[0];
    // The subscriber URI names the client's end of the connection and the
    // subscription number.
    Kivo::URI parsed(subscriberURI);
    EXPECT_EQ(parsed.getFragment(), "1");
    EXPECT_EQ(parsed.getPath(), "/tcp/Calculator/calc1");
    EXPECT_NE(parsed.getAuthority(), pListener->endPoint());
    EXPECT_EQ(pEventListener->findEventSubscriber("tcp/Calculator/calc1#1"), pSubscriber);

    pDispatcher->resultReady(42);
    pDispatcher->resultReady(43);
    ASSERT_TRUE(waitUntil([&] { return pSubscriber->received().size() == 2; }));
    // The events of a connection are handled in the order sent.
    EXPECT_EQ(pSubscriber->received(), (std::vector<Int32>{42, 43}));

    pEventListener->unsubscribeFromEvents(pSubscriber);
    EXPECT_TRUE(waitUntil([&] { return pDispatcher->subscriberURIs().empty(); }));
    EXPECT_FALSE(pEventListener->findEventSubscriber("tcp/Calculator/calc1#1"));
    // Unsubscribing again sends nothing and changes nothing.
    pEventListener->unsubscribeFromEvents(pSubscriber);
}

TEST_F(TCPEventsTest, ResubscribingReplacesTheSubscriptionAndOldNumberIsUnknown)
{
    LogRecorder log("Drovik.TCP.ServerTransport");
    pEventListener->subscribeToEvents(pSubscriber);
    pEventListener->subscribeToEvents(pSubscriber);
    ASSERT_TRUE(waitUntil([&] { return pDispatcher->subscriberURIs().size() == 2; }));
    EXPECT_FALSE(pEventListener->findEventSubscriber("tcp/Calculator/calc1#1"));
    EXPECT_EQ(pEventListener->findEventSubscriber("tcp/Calculator/calc1#2"), pSubscriber);

    // The server still sends to number 1 until it expires: the client finds
    // no subscriber for it.
    pDispatcher->resultReady(7);
    ASSERT_TRUE(waitUntil([&] { return pSubscriber->received().size() == 1; }));
    EXPECT_TRUE(log.waitFor("Unknown event subscriber: tcp/Calculator/calc1#1"));
}

TEST_F(TCPEventsTest, SubscriptionsAreRenewedAtHalfTheTimeout)
{
    pEventListener->setEventSubscriptionTimeout(Kivo::Timespan(0, 400000));
    pEventListener->subscribeToEvents(pSubscriber);
    ASSERT_TRUE(waitUntil([&] { return pDispatcher->subscriberURIs().size() == 1; }));
    std::string subscriberURI = pDispatcher->subscriberURIs()[0];
    const Kivo::MonotonicClock::TimeVal first = pDispatcher->expiry(subscriberURI);
    // The server grants its own listener's time-out (60 s) at every renewal.
    EXPECT_GT(first - Kivo::MonotonicClock::now(), 50 * Kivo::Timespan::SECONDS);
    EXPECT_TRUE(waitUntil([&] { return pDispatcher->expiry(subscriberURI) > first; }));
}

TEST_F(TCPEventsTest, SubscriptionForUnknownObjectIsLoggedByTheServer)
{
    LogRecorder log("Drovik.TCP.Connection");
    AutoPtr<CalculatorEventSubscriber> pStray =
        new CalculatorEventSubscriber("drovik.tcp://" + pListener->endPoint() + "/tcp/Calculator/nothing");
    pEventListener->subscribeToEvents(pStray);
    EXPECT_TRUE(log.waitFor("Frame handler exception: "));
    EXPECT_TRUE(log.waitFor("No handler for frame with type=45565355, channel=00000000."));
    EXPECT_TRUE(pDispatcher->subscriberURIs().empty());
}

TEST_F(TCPEventsTest, SubscriptionNamingAnotherAddressIsRefused)
{
    LogRecorder log("Drovik.TCP.Connection");
    TCP::Connection::Ptr pConnection = manager.getConnection(Kivo::URI(uri));
    sendSubscriptionFrame(*pConnection, TCP::FRAME_TYPE_EVSU,
                          "drovik.tcp://10.1.2.3:9/tcp/Calculator/calc1#5");
    EXPECT_TRUE(log.waitFor("Subscriber URI does not name the subscribing peer"));
    EXPECT_TRUE(pDispatcher->subscriberURIs().empty());
}

TEST_F(TCPEventsTest, SubscriberURITooLongForAFrameIsRefusedBeforeSending)
{
    LogRecorder log("Drovik.TCP.Connection");
    AutoPtr<CalculatorEventSubscriber> pLong =
        new CalculatorEventSubscriber(uri.substr(0, uri.rfind('/') + 1) + std::string(1100, 'x'));
    EXPECT_THROW(pEventListener->subscribeToEvents(pLong), Kivo::InvalidArgumentException);
    pEventListener->unsubscribeFromEvents(pLong);
    // The connection to the server lives on.
    EXPECT_EQ(manager.getConnection(Kivo::URI(uri))->state(), TCP::Connection::STATE_ESTABLISHED);
    EXPECT_FALSE(log.contains("Invalid frame payload size"));
}

// A peer that subscribes again and again under new numbers holds no more
// than the limit, while a well-behaved subscriber on its own connection is
// still taken and served.
TEST_F(TCPEventsTest, SubscriptionsOfOneConnectionAreBounded)
{
    LogRecorder log("Drovik.TCP.Connection");
    pListener->setMaxSubscriptionsPerConnection(3);
    TCP::ConnectionManager hostileManager{pool};
    TCP::Connection::Ptr pHostile = hostileManager.getConnection(Kivo::URI(uri));
    Kivo::URI subscriber(uri);
    subscriber.setAuthority(pHostile->localAddress().toString());
    for (int number = 1; number <= 50; ++number)
    {
        subscriber.setFragment(std::to_string(number));
        std::string text = subscriber.toString();
        // Spelt otherwise, a subscriber URI still counts.
        if (number % 2 == 0)
            std::transform(text.begin(), text.begin() + 10, text.begin(), ::toupper);
        sendSubscriptionFrame(*pHostile, TCP::FRAME_TYPE_EVSU, text);
    }
    EXPECT_TRUE(log.waitFor("Too many event subscriptions from one connection"));

    pEventListener->subscribeToEvents(pSubscriber);
    ASSERT_TRUE(waitUntil([&] { return pDispatcher->subscriberURIs().size() == 4; }));
    // Renewals of those held still pass.
    subscriber.setFragment("1");
    sendSubscriptionFrame(*pHostile, TCP::FRAME_TYPE_EVSU, subscriber.toString());
    pDispatcher->resultReady(5);
    ASSERT_TRUE(waitUntil([&] { return pSubscriber->received().size() == 1; }));
    EXPECT_EQ(pDispatcher->subscriberURIs().size(), 4u);
    pEventListener->unsubscribeFromEvents(pSubscriber);
}

// Subscriptions that are not renewed are dropped once they expire, also
// while no event is ever sent.
TEST_F(TCPEventsTest, ExpiredSubscriptionsAreDroppedWithoutEvents)
{
    pListener->setEventSubscriptionTimeout(Kivo::Timespan(0, 200000));
    TCP::Connection::Ptr pConnection = manager.getConnection(Kivo::URI(uri));
    Kivo::URI subscriber(uri);
    subscriber.setAuthority(pConnection->localAddress().toString());
    subscriber.setFragment("1");
    sendSubscriptionFrame(*pConnection, TCP::FRAME_TYPE_EVSU, subscriber.toString());
    ASSERT_TRUE(waitUntil([&] { return pDispatcher->subscriberURIs().size() == 1; }));
    EXPECT_TRUE(waitUntil([&] { return pDispatcher->subscriberURIs().empty(); }));
}

// A subscriber whose connection has gone (its process was killed) is
// dropped at the first event that cannot reach it, while the others get
// that event and the ones after it; nothing of it stays open.
TEST_F(TCPEventsTest, SubscriberWhoseConnectionHasGoneIsDropped)
{
    pEventListener->subscribeToEvents(pSubscriber);
    ASSERT_TRUE(waitUntil([&] { return pDispatcher->subscriberURIs().size() == 1; }));
    const std::size_t descriptors = openDescriptors();
    {
        TCP::ConnectionManager goneManager{pool};
        AutoPtr<TCP::Listener> pGoneListener = new TCP::Listener(goneManager);
        AutoPtr<CalculatorEventSubscriber> pGone = new CalculatorEventSubscriber(uri);
        pGoneListener->subscribeToEvents(pGone);
        ASSERT_TRUE(waitUntil([&] { return pDispatcher->subscriberURIs().size() == 2; }));
        pDispatcher->resultReady(1);
        ASSERT_TRUE(
            waitUntil([&] { return pGone->received().size() == 1 && pSubscriber->received().size() == 1; }));
        // Gone without a goodbye, as a killed process goes.
        TCP::Connection::Ptr pGoneConnection = goneManager.getConnection(Kivo::URI(uri));
        const Kivo::Net::SocketAddress goneAddress = pGoneConnection->localAddress();
        pGoneConnection->abort();
        ASSERT_TRUE(waitUntil([&] { return !manager.findConnection(goneAddress); }));
    }
    pDispatcher->resultReady(2);
    EXPECT_TRUE(waitUntil([&] { return pDispatcher->subscriberURIs().size() == 1; }));
    pDispatcher->resultReady(3);
    EXPECT_TRUE(waitUntil([&] { return pSubscriber->received().size() == 3; }));
    EXPECT_TRUE(waitUntil([&] { return openDescriptors() == descriptors; }));
    pEventListener->unsubscribeFromEvents(pSubscriber);
}
