// The gateway services between a device and a control point in one
// process, over UPnP control and eventing on 127.0.0.1.

#include "roundtrip.h"

#include "kivo/drovik/orb.h"
#include "kivo/net/httprequesthandlerfactory.h"
#include "kivo/net/httpserver.h"
#include "kivo/net/httpserverparams.h"
#include "kivo/net/httpserverrequest.h"
#include "kivo/net/serversocket.h"
#include "kivo/net/socketaddress.h"
#include "kivo/numberformatter.h"
#include "kivo/threadpool.h"
#include "kivo/upnp/gena/listener.h"
#include "kivo/upnp/gena/requesthandler.h"
#include "kivo/upnp/gena/transport.h"
#include "kivo/upnp/gena/transportfactory.h"
#include "kivo/upnp/soap/listener.h"
#include "kivo/upnp/soap/requesthandler.h"
#include "kivo/upnp/soap/transport.h"
#include "kivo/upnp/soap/transportfactory.h"
#include "kivo/util/timer.h"
#include "rudov/routerdevice/layer3forwardingclient.h"
#include "rudov/routerdevice/layer3forwardingserver.h"
#include "rudov/routerdevice/wanipconnectionclient.h"
#include "rudov/routerdevice/wanipconnectionserver.h"

#include <gtest/gtest.h>

#include <memory>

using namespace RUdOV::RouterDevice;
using namespace RUdOV::RouterDevice::Test;
using Kivo::AutoPtr;
using Kivo::Test::waitUntil;
namespace Control = Kivo::UPnP::SOAP;
namespace Eventing = Kivo::UPnP::GENA;

namespace
{

// Control requests to the control listener, everything else (SUBSCRIBE,
// UNSUBSCRIBE, NOTIFY) to the eventing listener.
class GatewayRequests : public Kivo::Net::HTTPRequestHandlerFactory
{
public:
    GatewayRequests(Control::Listener& control, Eventing::Listener& eventing)
        : _control(control), _eventing(eventing)
    {
    }

    Kivo::Net::HTTPRequestHandler* createRequestHandler(const Kivo::Net::HTTPServerRequest& request) override
    {
        if (request.getURI().compare(0, 14, "/upnp-control/") == 0)
            return new Control::RequestHandler(_control);
        return new Eventing::RequestHandler(_eventing);
    }

private:
    Control::Listener& _control;
    Eventing::Listener& _eventing;
};

// One HTTP server is the device's and the control point's: the gateway's
// objects are registered for control and for eventing, and the proxies
// reach them over loopback.
class UPnPRoundTrip : public ::testing::Test
{
protected:
    UPnPRoundTrip() : socket(Kivo::Net::SocketAddress("127.0.0.1", 0)), pool(1, 8)
    {
        endPoint =
            "127.0.0.1:" + Kivo::NumberFormatter::format(static_cast<unsigned>(socket.address().port()));
    }

    void SetUp() override
    {
        pControl = new Control::Listener(endPoint);
        pEventing = new Eventing::Listener(endPoint, timer);
        controlId = orb.registerListener(pControl);
        eventingId = orb.registerListener(pEventing);
        Control::TransportFactory::registerFactory(false);
        Eventing::TransportFactory::registerFactory();
        Kivo::Net::HTTPServerParams::Ptr pParams(new Kivo::Net::HTTPServerParams);
        pParams->setMaxThreads(8);
        pServer.reset(
            new Kivo::Net::HTTPServer(new GatewayRequests(*pControl, *pEventing), pool, socket, pParams));
        pServer->start();

        connect(*pL3, Layer3ForwardingServerHelper::registerObject(pL3Service, "l3", controlId),
                Layer3ForwardingServerHelper::registerObject(pL3Service, "l3", eventingId));
        Layer3ForwardingServerHelper::enableEvents(pL3->drovik__getEventURI().toString(),
                                                   Eventing::Transport::PROTOCOL);
        connect(*pIP, WANIPConnectionServerHelper::registerObject(pIPService, "wan1", controlId),
                WANIPConnectionServerHelper::registerObject(pIPService, "wan1", eventingId));
    }

    void TearDown() override
    {
        pL3 = nullptr;
        pIP = nullptr;
        pServer->stopAll(true);
        pool.joinAll();
        timer.cancel(true);
        Kivo::ThreadPool::defaultPool().joinAll();
        orb.unregisterListener(controlId, true);
        orb.unregisterListener(eventingId, true);
        Control::TransportFactory::unregisterFactory();
        Eventing::TransportFactory::unregisterFactory();
    }

    static void connect(Kivo::Drovik::Proxy& proxy, const std::string& controlURI,
                        const std::string& eventURI)
    {
        proxy.drovik__connect(Control::Transport::PROTOCOL, controlURI);
        proxy.drovik__setEventURI(Kivo::URI(eventURI));
    }

    Kivo::Drovik::ORB& orb = Kivo::Drovik::ORB::instance();
    Kivo::Net::ServerSocket socket;
    Kivo::ThreadPool pool;
    std::string endPoint;
    Kivo::Util::Timer timer;
    AutoPtr<Control::Listener> pControl;
    AutoPtr<Eventing::Listener> pEventing;
    std::string controlId;
    std::string eventingId;
    std::unique_ptr<Kivo::Net::HTTPServer> pServer;
    Kivo::SharedPtr<FakeLayer3Forwarding> pL3Service{new FakeLayer3Forwarding};
    Kivo::SharedPtr<FakeWANIPConnection> pIPService{new FakeWANIPConnection};
    AutoPtr<Layer3ForwardingProxy> pL3{new Layer3ForwardingProxy("")};
    AutoPtr<WANIPConnectionProxy> pIP{new WANIPConnectionProxy("")};
};

TEST_F(UPnPRoundTrip, ActionsAndAnEventCrossTheWire)
{
    expectGatewayRoundTrip(*pL3, *pIP, *pIPService);

    EventCatcher catcher;
    pL3->defaultConnectionServiceChanged +=
        Kivo::Delegate<EventCatcher, const std::string, true>(&catcher, &EventCatcher::onValue);
    pL3->drovik__enableEvents(pEventing, true);
    // The event leaves after the action's answer, on its own connection.
    ASSERT_TRUE(waitUntil(
        [&]
        {
            pL3->setDefaultConnectionService("wan3");
            return !catcher.values().empty();
        }));
    EXPECT_EQ("wan3", catcher.values().back());
    pL3->drovik__enableEvents(pEventing, false);
}

} // namespace
