// The whole way of an action and an event between a light and a control
// point in one process, over UPnP control and eventing on 127.0.0.1:
// proxy, control request, skeleton, service object, and the change back
// as a GENA event to the proxy's delegates.

#include "fakelight.h"

#include "kivo/testsupport/upnpdevicehost.h"
#include "kivo/testsupport/waituntil.h"
#include "kivo/upnp/upnpexception.h"
#include "rudov/lampdevice/dimmingclient.h"
#include "rudov/lampdevice/dimmingserver.h"
#include "rudov/lampdevice/switchpowerclient.h"
#include "rudov/lampdevice/switchpowerserver.h"

#include <gtest/gtest.h>

using namespace RUdOV::LampDevice;
using namespace RUdOV::LampDevice::Test;
using Kivo::AutoPtr;
using Kivo::Test::UPnPDeviceHost;
using Kivo::Test::waitUntil;

namespace
{

// A proxy made by hand: the broker would hand back the object itself.
template <class Proxy> AutoPtr<Proxy> proxyFor(const UPnPDeviceHost::Published& published)
{
    AutoPtr<Proxy> pProxy(new Proxy(""));
    pProxy->drovik__connect(Kivo::UPnP::SOAP::Transport::PROTOCOL, published.controlURI);
    pProxy->drovik__setEventURI(Kivo::URI(published.eventURI));
    return pProxy;
}

TEST(LightOverUPnP, ActionsReachTheLightAndItsChangesComeBackAsEvents)
{
    Kivo::SharedPtr<FakeDimming> pDimming(new FakeDimming);
    Kivo::SharedPtr<FakeSwitchPower> pSwitch(new FakeSwitchPower);
    UPnPDeviceHost host;
    const auto dimming = host.publish([&](const std::string& id)
                                      { return DimmingServerHelper::registerObject(pDimming, "dim", id); },
                                      &DimmingServerHelper::enableEvents);
    const auto switchPower = host.publish(
        [&](const std::string& id) { return SwitchPowerServerHelper::registerObject(pSwitch, "switch", id); },
        &SwitchPowerServerHelper::enableEvents);
    AutoPtr<DimmingProxy> pDimmingProxy = proxyFor<DimmingProxy>(dimming);
    AutoPtr<SwitchPowerProxy> pSwitchProxy = proxyFor<SwitchPowerProxy>(switchPower);

    // Actions with in- and out-arguments of every type.
    pDimmingProxy->startRampToLevel(80, 2000);
    EXPECT_EQ("startRampToLevel(80,2000)", pDimming->calls().back());
    std::string effect;
    Kivo::UInt8 level = 0;
    pDimmingProxy->getOnEffectParameters(effect, level);
    EXPECT_EQ(FAKE_EFFECT, effect);
    EXPECT_EQ(FAKE_LEVEL, level);
    Kivo::UInt32 rampTime = 0;
    pDimmingProxy->getRampTime(rampTime);
    EXPECT_EQ(FAKE_TIME, rampTime);
    pSwitchProxy->setTarget(false);
    bool status = true;
    pSwitchProxy->getStatus(status);
    EXPECT_FALSE(status);

    // A UPnP error of the light reaches the caller with its code, and the
    // proxy works on.
    pDimming->setFailure([] { throw Kivo::UPnP::UPnPException("Value out of range", 601); });
    try
    {
        pDimmingProxy->setLoadLevelTarget(120);
        ADD_FAILURE() << "no fault";
    }
    catch (const Kivo::UPnP::UPnPException& exc)
    {
        EXPECT_EQ(601, exc.code());
    }
    pDimming->setFailure(nullptr);
    Kivo::UInt8 step = 0;
    pDimmingProxy->getStepDelta(step);
    EXPECT_EQ(FAKE_LEVEL, step);

    // Changes come back through GENA, without a sender.
    Heard<bool> statusHeard;
    Heard<Kivo::UInt8> levelHeard;
    pSwitchProxy->statusChanged += statusHeard.delegate();
    pDimmingProxy->loadLevelStatusChanged += levelHeard.delegate();
    pSwitchProxy->drovik__enableEvents(host.pEventing, true);
    pDimmingProxy->drovik__enableEvents(host.pEventing, true);
    // The subscription is answered before the device records it: retry.
    ASSERT_TRUE(waitUntil(
        [&]
        {
            pSwitchProxy->setTarget(true);
            return !statusHeard.values().empty();
        }));
    ASSERT_TRUE(waitUntil(
        [&]
        {
            pDimmingProxy->setLoadLevelTarget(40);
            return !levelHeard.values().empty();
        }));
    EXPECT_TRUE(statusHeard.values().back());
    EXPECT_EQ(40, levelHeard.values().back());
    EXPECT_FALSE(statusHeard.withSender());
    EXPECT_FALSE(levelHeard.withSender());
    pSwitchProxy->drovik__enableEvents(host.pEventing, false);
    pDimmingProxy->drovik__enableEvents(host.pEventing, false);
}

} // namespace
