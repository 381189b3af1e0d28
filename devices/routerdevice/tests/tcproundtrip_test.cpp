// The gateway services between a server and a control point in one
// process, over the TCP transport on 127.0.0.1.

#include "roundtrip.h"

#include "kivo/drovik/orb.h"
#include "kivo/drovik/tcp/connectionmanager.h"
#include "kivo/drovik/tcp/listener.h"
#include "kivo/drovik/tcp/transport.h"
#include "kivo/drovik/tcp/transportfactory.h"
#include "kivo/net/serversocket.h"
#include "kivo/net/socketaddress.h"
#include "kivo/net/tcpserverparams.h"
#include "kivo/threadpool.h"
#include "rudov/routerdevice/layer3forwardingclient.h"
#include "rudov/routerdevice/layer3forwardingserver.h"
#include "rudov/routerdevice/wanipconnectionclient.h"
#include "rudov/routerdevice/wanipconnectionserver.h"

#include <gtest/gtest.h>

using namespace RUdOV::RouterDevice;
using namespace RUdOV::RouterDevice::Test;
using Kivo::AutoPtr;
using Kivo::Test::waitUntil;
namespace TCP = Kivo::Drovik::TCP;

namespace
{

// Sets up a listener with both services registered on it, and two proxies connected to their URIs,
// so that calls leave and re-enter the process through a socket. Members and teardown follow the
// chain of dependence: proxies and listeners use the connection manager, which uses the thread
// pool.
class TCPRoundTrip : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TCP::TransportFactory::registerFactory(manager);
        // Port 0 lets the system choose a free port. The address is read back from the bound
        // socket, so the object URIs carry the real port.
        Kivo::Net::ServerSocket socket(Kivo::Net::SocketAddress("127.0.0.1", 0));
        pListener =
            new TCP::Listener(socket.address().toString(), socket, new Kivo::Net::TCPServerParams, manager);
        listenerId = orb.registerListener(pListener);
        l3URI = Layer3ForwardingServerHelper::registerObject(pL3Service, "l3", listenerId);
        ipURI = WANIPConnectionServerHelper::registerObject(pIPService, "wan1", listenerId);
        Layer3ForwardingServerHelper::enableEvents(l3URI, TCP::Transport::PROTOCOL);
        // Objects of this process would be found as themselves: proxies are
        // made by hand to go over the wire.
        pL3->drovik__connect(TCP::Transport::PROTOCOL, l3URI);
        pIP->drovik__connect(TCP::Transport::PROTOCOL, ipURI);
    }

    // Users go before what they use: proxies and event listener first, then the server's listener,
    // the factory and the manager.
    void TearDown() override
    {
        pL3 = nullptr;
        pIP = nullptr;
        pEventListener = nullptr;
        orb.unregisterListener(listenerId, true);
        TCP::TransportFactory::unregisterFactory();
        manager.shutdown();
        // Pool threads finish in their own time after shutdown, hence the wait.
        EXPECT_TRUE(waitUntil([&] { return pool.used() == 0; }));
        // One reference is the fixture's own; any more would mean that the broker or a connection
        // still holds the listener.
        EXPECT_TRUE(waitUntil([&] { return pListener->referenceCount() == 1; }));
    }

    Kivo::Drovik::ORB& orb = Kivo::Drovik::ORB::instance();
    Kivo::ThreadPool pool{"gateway", 2, 16};
    // Built on the pool, so it must be declared after it and is destroyed before it.
    TCP::ConnectionManager manager{pool};
    AutoPtr<TCP::Listener> pListener;
    AutoPtr<TCP::Listener> pEventListener;
    std::string listenerId;
    Kivo::SharedPtr<FakeLayer3Forwarding> pL3Service{new FakeLayer3Forwarding};
    Kivo::SharedPtr<FakeWANIPConnection> pIPService{new FakeWANIPConnection};
    std::string l3URI;
    std::string ipURI;
    AutoPtr<Layer3ForwardingProxy> pL3{new Layer3ForwardingProxy("l3")};
    AutoPtr<WANIPConnectionProxy> pIP{new WANIPConnectionProxy("wan1")};
};

TEST_F(TCPRoundTrip, ActionsAndAnEventCrossTheWire)
{
    expectGatewayRoundTrip(*pL3, *pIP, *pIPService);

    EventCatcher catcher;
    pL3->defaultConnectionServiceChanged +=
        Kivo::Delegate<EventCatcher, const std::string, true>(&catcher, &EventCatcher::onValue);
    // Made from the manager alone, without a server socket of its own.
    pEventListener = new TCP::Listener(manager);
    pL3->drovik__enableEvents(pEventListener, true);
    // The subscription travels on its own; set the value until it arrives.
    ASSERT_TRUE(waitUntil(
        [&]
        {
            // A value set before the subscription has arrived reaches nobody, so each poll sets it
            // again.
            pL3->setDefaultConnectionService("wan3");
            return !catcher.values().empty();
        }));
    EXPECT_EQ("wan3", catcher.values().front());
    // Switched off while catcher, a local of this test, still exists; the proxy lives on until
    // TearDown.
    pL3->drovik__enableEvents(pEventListener, false);
}

} // namespace
