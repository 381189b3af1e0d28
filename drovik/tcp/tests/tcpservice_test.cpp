#include "kivo/drovik/drovikexception.h"
#include "kivo/drovik/orb.h"
#include "kivo/drovik/tcp/connectionmanager.h"
#include "kivo/drovik/tcp/listener.h"
#include "kivo/drovik/tcp/transport.h"
#include "kivo/drovik/tcp/transportfactory.h"
#include "kivo/drovik/transportfactorymanager.h"
#include "kivo/exception.h"
#include "kivo/thread.h"
#include "kivo/threadpool.h"
#include "tcptestsupport.h"
#include "testservice.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <vector>

using namespace Kivo::Drovik;
using namespace Kivo::Drovik::TCP::Testing;
using Kivo::AutoPtr;
using Kivo::Int32;
using Kivo::Drovik::Test::Calculator;
using Kivo::Drovik::Test::CalculatorProxy;
using Kivo::Drovik::Test::CalculatorProxyFactory;
using Kivo::Drovik::Test::CalculatorRemoteObject;
using Kivo::Drovik::Test::CalculatorSkeleton;
using Kivo::Test::waitUntil;

// A calculator served over TCP on 127.0.0.1, with separate connection
// managers (and pools) for the client and the server side.
class TCPServiceTest : public ::testing::Test
{
public:
    void SetUp() override
    {
        ORB& orb = ORB::instance();
        orb.registerClass(Calculator::TYPE_ID, new CalculatorProxyFactory, new CalculatorSkeleton);
        TCP::TransportFactory::registerFactory(clientManager);
        Kivo::Net::ServerSocket socket(Kivo::Net::SocketAddress("127.0.0.1", 0));
        Kivo::Net::TCPServerParams::Ptr pParams = new Kivo::Net::TCPServerParams;
        pListener = new TCP::Listener(socket.address().toString(), socket, pParams, serverManager);
        listenerId = orb.registerListener(pListener);
        pObject = new CalculatorRemoteObject("calc1");
        uri = orb.registerObject(pObject, listenerId);
    }

    void TearDown() override
    {
        ORB& orb = ORB::instance();
        orb.unregisterListener(listenerId, true);
        orb.unregisterClass(Calculator::TYPE_ID, true);
        TCP::TransportFactory::unregisterFactory();
        clientManager.shutdown();
        serverManager.shutdown();
        EXPECT_TRUE(waitUntil([&] { return clientPool.used() == 0 && serverPool.used() == 0; }));
        pListener = nullptr;
    }

    AutoPtr<CalculatorProxy> proxy(const std::string& objectURI, const std::string& oid = "calc1")
    {
        AutoPtr<CalculatorProxy> pProxy = new CalculatorProxy(oid);
        pProxy->drovik__connect(TCP::Transport::PROTOCOL, objectURI);
        return pProxy;
    }

    TCP::Transport& transportOf(CalculatorProxy& proxy)
    {
        return dynamic_cast<TCP::Transport&>(proxy.drovik__transport());
    }

    Kivo::ThreadPool clientPool{"client", 2, 16};
    Kivo::ThreadPool serverPool{"server", 2, 16};
    TCP::ConnectionManager clientManager{clientPool};
    TCP::ConnectionManager serverManager{serverPool};
    AutoPtr<TCP::Listener> pListener;
    AutoPtr<CalculatorRemoteObject> pObject;
    std::string listenerId;
    std::string uri;
};

TEST_F(TCPServiceTest, CallsAndFaultsTravelOverOneSharedConnection)
{
    EXPECT_EQ(uri, "drovik.tcp://" + pListener->endPoint() + "/tcp/Calculator/calc1");
    AutoPtr<CalculatorProxy> pProxy = proxy(uri);
    EXPECT_EQ(pProxy->add(2, 3), 5);
    EXPECT_EQ(pProxy->divide(9, 3), 3);
    try
    {
        pProxy->divide(1, 0);
        FAIL() << "no fault";
    }
    catch (const RemoteException& exc)
    {
        EXPECT_NE(exc.message().find("division by zero"), std::string::npos);
    }
    // The channel was given back: the next call works on the same connection.
    EXPECT_EQ(pProxy->add(-1, 1), 0);

    // Several callers at once, each with its own proxy, on channels of the
    // one pooled connection; replies come back in any order.
    std::atomic<int> good{0};
    std::vector<std::unique_ptr<Kivo::Thread>> threads;
    struct Args
    {
        TCPServiceTest* pTest;
        std::atomic<int>* pGood;
        int base;
    };
    std::vector<Args> args;
    args.reserve(8);
    for (int i = 0; i < 8; ++i)
        args.push_back(Args{this, &good, i * 100});
    for (int i = 0; i < 8; ++i)
    {
        threads.emplace_back(new Kivo::Thread);
        threads.back()->start(
            [](void* p) {
                auto* pArgs = static_cast<Args*>(p);
                AutoPtr<CalculatorProxy> pOwn = pArgs->pTest->proxy(pArgs->pTest->uri);
                for (int n = 0; n < 20; ++n)
                {
                    if (pOwn->add(pArgs->base, n) == pArgs->base + n)
                        (*pArgs->pGood)++;
                }
            },
            &args[static_cast<std::size_t>(i)]);
    }
    for (auto& pThread : threads)
        pThread->join();
    EXPECT_EQ(good, 160);
    EXPECT_EQ(pObject->calls.value(), 164);
}

TEST_F(TCPServiceTest, LargeCompressedMessagesGoThrough)
{
    AutoPtr<CalculatorProxy> pProxy = proxy(uri);
    TCP::Transport& transport = transportOf(*pProxy);
    transport.enableCompression(true);
    EXPECT_TRUE(transport.isCompressionEnabled());
    EXPECT_EQ(pProxy->add(20, 22), 42);
    transport.enableCompression(false);
    EXPECT_EQ(pProxy->add(1, 2), 3);
}

TEST_F(TCPServiceTest, UnknownObjectGetsAFaultAndTheServerLogsIt)
{
    LogRecorder log("Drovik.TCP.ServerTransport");
    AutoPtr<CalculatorProxy> pProxy = proxy("drovik.tcp://" + pListener->endPoint() + "/tcp/Calculator/nothing", "nothing");
    try
    {
        pProxy->add(1, 2);
        FAIL() << "no fault";
    }
    catch (const RemoteException& exc)
    {
        EXPECT_NE(exc.message().find("Unknown service"), std::string::npos);
    }
    EXPECT_TRUE(log.contains("Unknown service object: tcp/Calculator/nothing"))
        << ::testing::PrintToString(log.texts());
}

TEST_F(TCPServiceTest, OneWayMessagesAreServedWithoutReply)
{
    AutoPtr<CalculatorProxy> pProxy = proxy(uri);
    Transport& transport = pProxy->drovik__transport();
    Serializer& ser = transport.beginMessage("calc1", Calculator::TYPE_ID, "add", SerializerBase::MESSAGE_REQUEST);
    ser.serializeMessageBegin("add", SerializerBase::MESSAGE_REQUEST);
    ser.serialize("a", Int32(1));
    ser.serialize("b", Int32(2));
    ser.serializeMessageEnd("add", SerializerBase::MESSAGE_REQUEST);
    transport.sendMessage("calc1", Calculator::TYPE_ID, "add", SerializerBase::MESSAGE_REQUEST);
    EXPECT_TRUE(waitUntil([&] { return pObject->calls.value() == 1; }));
    // A two-way call afterwards still gets its own reply.
    EXPECT_EQ(pProxy->add(3, 4), 7);
}

TEST_F(TCPServiceTest, ObjectIdWithHashGoesToSubscribersAndUnknownOnesGetAFault)
{
    AutoPtr<TCP::Transport> pTransport = new TCP::Transport(clientManager);
    TCP::Transport& transport = *pTransport;
    transport.connect(uri);
    Serializer& ser = transport.beginRequest("calc1#7", Calculator::TYPE_ID, "ev", SerializerBase::MESSAGE_REQUEST);
    ser.serializeMessageBegin("ev", SerializerBase::MESSAGE_REQUEST);
    ser.serializeMessageEnd("ev", SerializerBase::MESSAGE_REQUEST);
    LogRecorder log("Drovik.TCP.ServerTransport");
    Deserializer& deser =
        transport.sendRequest("calc1#7", Calculator::TYPE_ID, "ev", SerializerBase::MESSAGE_REQUEST);
    std::string name;
    try
    {
        deser.findMessage(name);
        FAIL() << "no fault";
    }
    catch (const RemoteException& exc)
    {
        EXPECT_NE(exc.message().find("Unknown event subscriber"), std::string::npos);
    }
    transport.endRequest();
    EXPECT_TRUE(log.contains("Unknown event subscriber: tcp/Calculator/calc1#7"));
}

TEST_F(TCPServiceTest, ConnectDoesNoIOAndBadMessageTypesAreBugs)
{
    AutoPtr<TCP::Transport> pTransport = new TCP::Transport(clientManager);
    TCP::Transport& transport = *pTransport;
    EXPECT_FALSE(transport.connected());
    transport.connect("drovik.tcp://127.0.0.1:1/tcp/Calculator/calc1");
    EXPECT_TRUE(transport.connected());
    EXPECT_THROW(transport.beginRequest("calc1", "Calculator", "add", SerializerBase::MESSAGE_FAULT),
                 Kivo::BugcheckException);
    // The unreachable peer shows at the first call.
    EXPECT_THROW(transport.beginRequest("calc1", "Calculator", "add", SerializerBase::MESSAGE_REQUEST),
                 Kivo::Exception);
    transport.disconnect();
    EXPECT_FALSE(transport.connected());
    EXPECT_EQ(transport.getTimeout(), Kivo::Timespan(30, 0));
}

TEST(TCPListenerTest, NamesObjectsAndHandlesNoURIDirectly)
{
    Kivo::ThreadPool pool("listener", 1, 4);
    TCP::ConnectionManager manager(pool);
    AutoPtr<TCP::Listener> pListener = new TCP::Listener("0.0.0.0:0", manager);
    EXPECT_EQ(pListener->createURI("TimeService", "TheClock"), "drovik.tcp://0.0.0.0:0/tcp/TimeService/TheClock");
    EXPECT_FALSE(pListener->handlesURI(pListener->createURI("TimeService", "TheClock")));
    EXPECT_EQ(pListener->protocol(), "tcp");
    pListener->start();
    pListener->stop();
    pListener->stop();

    AutoPtr<TCP::Listener> pEventsOnly = new TCP::Listener(manager);
    EXPECT_EQ(pEventsOnly->endPoint(), "0.0.0.0:0");
    pEventsOnly->start();
    pEventsOnly->stop();
    EXPECT_EQ(pEventsOnly->getEventSubscriptionTimeout(), Kivo::Timespan(60, 0));
    EXPECT_EQ(pEventsOnly->getTimeout(), Kivo::Timespan(30, 0));
}
