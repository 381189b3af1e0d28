// The gateway services between a device and a control point in one
// process, over UPnP control and eventing on 127.0.0.1.

#include "kivo/testsupport/upnpdevicehost.h"
#include "roundtrip.h"

#include "rudov/routerdevice/layer3forwardingclient.h"
#include "rudov/routerdevice/layer3forwardingserver.h"
#include "rudov/routerdevice/wanipconnectionclient.h"
#include "rudov/routerdevice/wanipconnectionserver.h"

#include <gtest/gtest.h>

using namespace RUdOV::RouterDevice;
using namespace RUdOV::RouterDevice::Test;
using Kivo::AutoPtr;
using Kivo::Test::UPnPDeviceHost;
using Kivo::Test::waitUntil;

namespace
{

// Proxies made by hand: the broker would find objects of this process as
// themselves.
void connect(Kivo::Drovik::Proxy& proxy, const UPnPDeviceHost::Published& published)
{
    proxy.drovik__connect(Kivo::UPnP::SOAP::Transport::PROTOCOL, published.controlURI);
    proxy.drovik__setEventURI(Kivo::URI(published.eventURI));
}

TEST(UPnPRoundTrip, ActionsAndAnEventCrossTheWire)
{
    Kivo::SharedPtr<FakeLayer3Forwarding> pL3Service(new FakeLayer3Forwarding);
    Kivo::SharedPtr<FakeWANIPConnection> pIPService(new FakeWANIPConnection);
    UPnPDeviceHost gateway;
    AutoPtr<Layer3ForwardingProxy> pL3(new Layer3ForwardingProxy(""));
    AutoPtr<WANIPConnectionProxy> pIP(new WANIPConnectionProxy(""));
    connect(*pL3,
            gateway.publish([&](const std::string& id)
                            { return Layer3ForwardingServerHelper::registerObject(pL3Service, "l3", id); },
                            &Layer3ForwardingServerHelper::enableEvents));
    connect(*pIP,
            gateway.publish([&](const std::string& id)
                            { return WANIPConnectionServerHelper::registerObject(pIPService, "wan1", id); },
                            &WANIPConnectionServerHelper::enableEvents));

    expectGatewayRoundTrip(*pL3, *pIP, *pIPService);

    EventCatcher catcher;
    pL3->defaultConnectionServiceChanged +=
        Kivo::Delegate<EventCatcher, const std::string, true>(&catcher, &EventCatcher::onValue);
    pL3->drovik__enableEvents(gateway.pEventing, true);
    // The event leaves after the action's answer, on its own connection.
    ASSERT_TRUE(waitUntil(
        [&]
        {
            pL3->setDefaultConnectionService("wan3");
            return !catcher.values().empty();
        }));
    EXPECT_EQ("wan3", catcher.values().back());
    pL3->drovik__enableEvents(gateway.pEventing, false);
}

} // namespace
