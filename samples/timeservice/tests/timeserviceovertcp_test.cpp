#include "kivo/delegate.h"
#include "kivo/drovik/drovikexception.h"
#include "kivo/drovik/eventdispatcher.h"
#include "kivo/drovik/orb.h"
#include "kivo/drovik/tcp/connectionmanager.h"
#include "kivo/drovik/tcp/listener.h"
#include "kivo/drovik/tcp/transportfactory.h"
#include "kivo/net/serversocket.h"
#include "kivo/net/socketaddress.h"
#include "kivo/net/tcpserverparams.h"
#include "kivo/sharedptr.h"
#include "kivo/testsupport/logrecorder.h"
#include "kivo/testsupport/threadedcalls.h"
#include "kivo/testsupport/waituntil.h"
#include "kivo/thread.h"
#include "kivo/threadpool.h"
#include "services/timeservice.h"
#include "services/timeserviceclienthelper.h"
#include "services/timeserviceproxy.h"
#include "services/timeserviceremoteobject.h"
#include "services/timeserviceserverhelper.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using namespace Services;
using Kivo::AutoPtr;
using Kivo::DateTime;
using Kivo::Test::waitUntil;
namespace TCP = Kivo::Drovik::TCP;

namespace
{

// Keeps the messages of the wake-up calls that reach it.
class Sleeper
{
public:
    void onWakeUp(const std::string& message)
    {
        Kivo::FastMutex::ScopedLock lock(_mutex);
        _messages.push_back(message);
    }

    std::vector<std::string> messages()
    {
        Kivo::FastMutex::ScopedLock lock(_mutex);
        return _messages;
    }

    void listenTo(Kivo::BasicEvent<const std::string>& event)
    {
        event += Kivo::Delegate<Sleeper, const std::string, false>(this, &Sleeper::onWakeUp);
    }

private:
    Kivo::FastMutex _mutex;
    std::vector<std::string> _messages;
};

} // namespace

// A time service object served on 127.0.0.1 (an ephemeral port) with its
// events on, as the time server serves it; client and server share one
// connection manager, as in one process that does both.
class TimeServiceOverTCP : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TCP::TransportFactory::registerFactory(manager);
        Kivo::Net::ServerSocket socket(Kivo::Net::SocketAddress("127.0.0.1", 0));
        pListener =
            new TCP::Listener(socket.address().toString(), socket, new Kivo::Net::TCPServerParams, manager);
        listenerId = Kivo::Drovik::ORB::instance().registerListener(pListener);
        Kivo::SharedPtr<TimeService> pService(new TimeService);
        pService->wakeMeUp(farFuture, "from the process itself");
        sleeper.listenTo(pService->wakeUp);
        pServiceObject = pService.get();
        uri = TimeServiceServerHelper::registerObject(pService, "TheClock", listenerId);
        TimeServiceServerHelper::enableEvents(uri, pListener->protocol());
        pProxy->drovik__connect(pListener->protocol(), uri);
    }

    void TearDown() override
    {
        pProxy = nullptr;
        pEventListener = nullptr;
        Kivo::Drovik::ORB::instance().unregisterListener(listenerId, true);
        TCP::TransportFactory::unregisterFactory();
        manager.shutdown();
        EXPECT_TRUE(waitUntil([&] { return pool.used() == 0; }));
        EXPECT_TRUE(waitUntil([&] { return pListener->referenceCount() == 1; }));
    }

    const DateTime farFuture{2100, 1, 1};
    Kivo::ThreadPool pool{"clock", 2, 16};
    TCP::ConnectionManager manager{pool};
    AutoPtr<TCP::Listener> pListener;
    AutoPtr<TCP::Listener> pEventListener{new TCP::Listener(manager)};
    std::string listenerId;
    std::string uri;
    // Owned by its remote object; valid while the object is registered.
    TimeService* pServiceObject = nullptr;
    Sleeper sleeper;
    AutoPtr<TimeServiceProxy> pProxy{new TimeServiceProxy("TheClock")};
};

TEST_F(TimeServiceOverTCP, ClientGetsTimeAndWakeUpCall)
{
    EXPECT_EQ("drovik.tcp://" + pListener->endPoint() + "/tcp/TimeService/TheClock", uri);
    DateTime before;
    DateTime serverTime = pProxy->currentTime();
    EXPECT_LT(serverTime - before, Kivo::Timespan(5, 0));
    EXPECT_GT(serverTime - before, Kivo::Timespan(-1, 0));

    Sleeper client;
    client.listenTo(pProxy->wakeUp);
    pProxy->drovik__enableEvents(pEventListener, true);
    DateTime soon;
    soon += Kivo::Timespan(0, 200000);
    pProxy->wakeMeUp(soon, "Good morning!");
    pProxy->wakeMeUp(soon, "Good morning!");
    // One event per call, each once.
    ASSERT_TRUE(waitUntil([&] { return client.messages().size() == 2; }));
    EXPECT_EQ((std::vector<std::string>{"Good morning!", "Good morning!"}), client.messages());
    pProxy->drovik__enableEvents(pEventListener, false);
}

// A server that serves events without the transport that carries them
// refuses a subscription when it comes, and says why, instead of keeping
// it and losing every event.
TEST_F(TimeServiceOverTCP, WithoutTheTCPTransportFactoryASubscriptionIsRefused)
{
    TCP::TransportFactory::unregisterFactory();
    Kivo::Test::LogRecorder log("Drovik.TCP.Connection");
    pProxy->drovik__enableEvents(pEventListener, true);
    EXPECT_TRUE(
        log.waitFor("Frame handler exception: Unknown transport identifier: tcp: no transport factory "
                    "is registered to deliver events to drovik.tcp://"))
        << ::testing::PrintToString(log.texts());
    EXPECT_EQ(0u, Kivo::Drovik::ORB::instance().findEventDispatcher(uri, "tcp")->liveSubscribers());
}

// Threads that share a proxy: each call completes with the server's time
// or is refused with the reason; none corrupts the request of another.
TEST_F(TimeServiceOverTCP, ThreadsSharingAProxyAreRefusedNotMixed)
{
    const DateTime start;
    const auto inRange = [&](const DateTime& time)
    { return time - start > Kivo::Timespan(-1, 0) && time - start < Kivo::Timespan(60, 0); };
    const Kivo::Test::ThreadedCallOutcomes outcomes =
        Kivo::Test::callFromThreads(8, 100,
                                    [&]
                                    {
                                        if (!inRange(pProxy->currentTime()))
                                            throw std::runtime_error("a time far from now");
                                    });
    EXPECT_EQ(std::vector<std::string>(), outcomes.others);
    EXPECT_GT(outcomes.completed, 0);
    EXPECT_GT(outcomes.refused, 0);
    // The proxy is whole: the next call works.
    EXPECT_TRUE(inRange(pProxy->currentTime()));
}

TEST_F(TimeServiceOverTCP, EachPeerHasItsOwnBoundOfPendingCalls)
{
    for (std::size_t i = 0; i < TimeService::MAX_PENDING_PER_PEER; ++i)
        pProxy->wakeMeUp(farFuture, "later");
    try
    {
        pProxy->wakeMeUp(farFuture, "one too many");
        FAIL() << "no fault";
    }
    catch (Kivo::Drovik::RemoteException& exc)
    {
        EXPECT_NE(std::string::npos, exc.message().find("too many pending wake-up calls from: 127.0.0.1"))
            << exc.message();
    }
    EXPECT_EQ(TimeService::MAX_PENDING_PER_PEER, pServiceObject->hostPendingCalls("127.0.0.1"));
    // Another peer (here the process itself) is not held back.
    EXPECT_EQ(1u, pServiceObject->pendingCalls(""));
    pServiceObject->wakeMeUp(farFuture, "mine");
    EXPECT_EQ(2u, pServiceObject->pendingCalls(""));
}

// Clients of one host, each on a connection of its own (a connection
// manager each, as clients in processes of their own have): one client's
// full bound does not hold the others back, and together they stop at the
// host's bound.
TEST_F(TimeServiceOverTCP, PeersOfOneHostHaveABoundEachAndOneTogether)
{
    struct Client
    {
        std::unique_ptr<TCP::ConnectionManager> pManager;
        AutoPtr<TimeServiceProxy> pProxy;
        ~Client()
        {
            pProxy = nullptr;
            if (pManager)
                pManager->shutdown();
        }
    };
    const std::size_t clients = TimeService::MAX_PENDING_PER_HOST / TimeService::MAX_PENDING_PER_PEER;
    std::vector<std::unique_ptr<Client>> others;
    TCP::TransportFactory::unregisterFactory();
    for (std::size_t i = 0; i < clients; ++i)
    {
        others.push_back(std::make_unique<Client>());
        Client& client = *others.back();
        client.pManager = std::make_unique<TCP::ConnectionManager>(pool);
        TCP::TransportFactory::registerFactory(*client.pManager);
        client.pProxy = new TimeServiceProxy("TheClock");
        client.pProxy->drovik__connect(pListener->protocol(), uri);
        TCP::TransportFactory::unregisterFactory();
    }
    TCP::TransportFactory::registerFactory(manager);
    for (std::size_t i = 0; i < TimeService::MAX_PENDING_PER_PEER; ++i)
        pProxy->wakeMeUp(farFuture, "later");
    EXPECT_THROW(pProxy->wakeMeUp(farFuture, "one too many"), Kivo::Drovik::RemoteException);
    // Every other client has its own bound; the last one finds the host's
    // bound reached.
    for (std::size_t c = 0; c + 1 < clients; ++c)
    {
        for (std::size_t i = 0; i < TimeService::MAX_PENDING_PER_PEER; ++i)
            ASSERT_NO_THROW(others[c]->pProxy->wakeMeUp(farFuture, "later"))
                << "client " << c << ", call " << i;
    }
    EXPECT_EQ(TimeService::MAX_PENDING_PER_HOST, pServiceObject->hostPendingCalls("127.0.0.1"));
    try
    {
        others.back()->pProxy->wakeMeUp(farFuture, "past the host's bound");
        FAIL() << "no fault";
    }
    catch (Kivo::Drovik::RemoteException& exc)
    {
        EXPECT_NE(std::string::npos,
                  exc.message().find("too many pending wake-up calls from the host of: 127.0.0.1:"))
            << exc.message();
    }
    EXPECT_EQ(TimeService::MAX_PENDING_PER_HOST, pServiceObject->hostPendingCalls("127.0.0.1"));
}

TEST_F(TimeServiceOverTCP, PendingCallsGoWithTheUnregisteredObject)
{
    DateTime soon;
    soon += Kivo::Timespan(0, 300000);
    pProxy->wakeMeUp(soon, "never");
    Kivo::Drovik::ORB::instance().unregisterObject(uri);
    // The broker held the only reference: the service object is gone and
    // its timer with the call.
    Kivo::Thread::sleep(600);
    EXPECT_TRUE(sleeper.messages().empty());
}

TEST_F(TimeServiceOverTCP, HelpersFindAndRegisterObjects)
{
    // An object served here is found itself; any other gets a new proxy
    // each time.
    EXPECT_TRUE(TimeServiceClientHelper::find(uri).cast<TimeServiceRemoteObject>());
    const std::string elsewhere("drovik.tcp://127.0.0.1:1/tcp/TimeService/TheClock");
    ITimeService::Ptr pFirst = TimeServiceClientHelper::find(elsewhere);
    ITimeService::Ptr pSecond = TimeServiceClientHelper::find(elsewhere);
    ASSERT_TRUE(pFirst.cast<TimeServiceProxy>());
    EXPECT_NE(pFirst, pSecond);
    EXPECT_EQ("TimeService", pFirst.cast<TimeServiceProxy>()->drovik__typeId());

    // The object id is taken; events need a time service object.
    Kivo::SharedPtr<TimeService> pOther(new TimeService);
    EXPECT_THROW(TimeServiceServerHelper::registerObject(pOther, "TheClock", listenerId),
                 Kivo::Drovik::DrovikException);
    EXPECT_THROW(TimeServiceServerHelper::enableEvents(elsewhere, "tcp"), Kivo::NotFoundException);
}
