// How the lighting services fail: the fault a skeleton answers with for
// each kind of failure, and the states of a proxy's event switch.

#include "fakelight.h"

#include "kivo/drovik/transportfactorymanager.h"
#include "kivo/testsupport/enableeventssteps.h"
#include "kivo/testsupport/recordingtransport.h"
#include "kivo/upnp/upnpexception.h"
#include "rudov/lampdevice/dimmingclient.h"
#include "rudov/lampdevice/dimmingserver.h"
#include "rudov/lampdevice/switchpowerclient.h"
#include "rudov/lampdevice/switchpowerserver.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

using namespace RUdOV::LampDevice;
using namespace RUdOV::LampDevice::Test;
using Kivo::AutoPtr;
using Kivo::SharedPtr;
using Kivo::Test::Journal;
using Kivo::Test::RecordingEventListener;
using Lines = std::vector<std::string>;

namespace
{

// The service type that ends the begin and end lines of the expected journals. Fault lines carry
// the action's name, text and code but not this type.
const std::string NS = "urn:schemas-upnp-org:service:Dimming:1";

// Joins a shared beginning of a journal to the lines of one case. The left side is taken by value,
// so readRamp stays as it was for the next row. The right side has to be written as Lines{...},
// because a bare braced list can't be an operand.
Lines operator+(Lines a, const Lines& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(LightFaults, EveryFailureBeforeTheAnswerGivesOneFaultNamedAfterTheAction)
{
    // What the skeleton journals when it reads StartRampToLevel completely. The rows that use it
    // fail in the service object, so their fault must follow the end of the request and not cut
    // into it.
    const Lines readRamp = {"beginRequest", "begin StartRampToLevel request " + NS,
                            "read newLoadLevelTarget ui1", "read newRampTime ui4",
                            "end StartRampToLevel request " + NS};
    // Both mandatory arguments in their wire spelling. With them the request itself is in order,
    // and a fault can come from the service object alone.
    const std::map<std::string, std::string> ramp = {{"newLoadLevelTarget", "80"}, {"newRampTime", "2000"}};
    // One request and the complete journal it must leave.
    struct FaultCase
    {
        std::string name;
        std::string action;
        std::map<std::string, std::string> request;
        // Thrown by the fake service when it is called; null lets the call succeed.
        std::function<void()> failure;
        // The reply element at which the transport fails. In the row that names retOnEffectLevel,
        // retOnEffect has already been written, so the journal goes from there straight to
        // endRequest, with no fault line.
        std::string failOn;
        // Compared as a whole and in order, so an extra line fails a case just as a missing one
        // does.
        Lines journal;
    };
    // The number at the end of a fault line is the error's code: 601 for the UPnP error, 0 for the
    // other failures. The text before it tells by its prefix which kind of failure was caught.
    const std::vector<FaultCase> cases = {
        {"missing argument",
         "StartRampToLevel",
         {{"newLoadLevelTarget", "80"}},
         nullptr,
         "",
         {"beginRequest", "begin StartRampToLevel request " + NS, "read newLoadLevelTarget ui1",
          "read newRampTime ui4", "sendReply fault",
          "fault StartRampToLevel Failed to deserialize data: missing mandatory parameter: newRampTime 0",
          "endRequest"}},
        // A UPnP error keeps its class, text and code.
        {"UPnP error", "StartRampToLevel", ramp,
         [] { throw Kivo::UPnP::UPnPException("Value out of range", 601); }, "",
         readRamp + Lines{"sendReply fault", "fault StartRampToLevel UPnP Error: Value out of range 601",
                          "endRequest"}},
        {"standard exception", "StartRampToLevel", ramp, [] { throw std::runtime_error("lamp broken"); }, "",
         readRamp +
             Lines{"sendReply fault", "fault StartRampToLevel Exception: lamp broken 0", "endRequest"}},
        {"anything else", "StartRampToLevel", ramp, [] { throw 42; }, "",
         readRamp +
             Lines{"sendReply fault", "fault StartRampToLevel Exception: Unknown Exception 0", "endRequest"}},
        // Once the answer has begun nothing more is written.
        {"failure while answering",
         "GetOnEffectParameters",
         {},
         nullptr,
         "retOnEffectLevel",
         {"beginRequest", "begin GetOnEffectParameters request " + NS,
          "end GetOnEffectParameters request " + NS, "sendReply reply",
          "begin GetOnEffectParametersResponse reply " + NS, "retOnEffect string " + FAKE_EFFECT,
          "endRequest"}},
        // Names are exact: another case is an unknown action.
        {"action name in another case",
         "startRampToLevel",
         ramp,
         nullptr,
         "",
         {"beginRequest", "sendReply fault", "fault startRampToLevel Method not found: startRampToLevel 0",
          "endRequest"}},
    };
    // One skeleton serves all the cases, so a failure must not leave anything behind in it that
    // changes the next answer.
    AutoPtr<Kivo::Drovik::Skeleton> pSkeleton(new DimmingSkeleton);
    for (const FaultCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new service for each case, so that the failure of one row can't reach the next.
        SharedPtr<FakeDimming> pService(new FakeDimming);
        pService->setFailure(c.failure);
        AutoPtr<DimmingRemoteObject> pObject(new DimmingRemoteObject("dim", pService));
        Journal journal;
        Kivo::Test::RecordingServerTransport transport(journal);
        transport.request.messageName = c.action;
        transport.request.values = c.request;
        transport.reply.failOn = c.failOn;
        // The failure belongs to the peer, which learns of it through the fault. The caller of
        // invoke must see no exception, not even for the thrown int or for a reply that broke off.
        EXPECT_NO_THROW(pSkeleton->invoke(transport, pObject));
        EXPECT_EQ(c.journal, journal.lines());
    }
}

// The steps share one proxy and run in order, each starting from the state the one before left. A
// step moved or taken out changes what the later ones expect.
TEST(LightEvents, EnableEventsStateTable)
{
    Journal journal;
    Kivo::Drovik::TransportFactoryManager::instance().registerFactory(
        "recording", new Kivo::Test::RecordingTransportFactory(journal));
    // Differs from the control address given to drovik__connect below, so the journal shows which
    // of the two was used.
    const std::string uri = "http://light:1/upnp-eventing/Dimming/dim";
    AutoPtr<RecordingEventListener> pListener(new RecordingEventListener(journal, "cp:1"));
    AutoPtr<RecordingEventListener> pOther(new RecordingEventListener(journal, "cp:2"));
    // Handles of the base type that drovik__enableEvents takes. The typed pointers above stay for
    // asking subscribed(); none is left null on purpose.
    const AutoPtr<Kivo::Drovik::Listener> listener(pListener), other(pOther), none;
    const AutoPtr<Kivo::Drovik::Listener> plain(new Kivo::Test::PlainListener);
    AutoPtr<DimmingProxy> pProxy(new DimmingProxy("dim"));
    pProxy->drovik__connect("recording", "recording://light:1/ctl/dim");
    pProxy->drovik__setEventURI(Kivo::URI(uri));
    const std::string notEvent = "Listener is not an EventListener";
    // The last column is whether the proxy is subscribed after the step. The failed subscribing
    // leaves it off, which is why the next step can subscribe at all. Switching on again through
    // the other listener is silently accepted but does not replace the first one: the other is
    // then refused when it switches off, and the first still can.
    const std::vector<Kivo::Test::EnableEventsStep> steps = {
        {"off while off", listener, false, false, false, "", {}, false},
        {"on with a listener without events", plain, true, false, false, notEvent, {}, false},
        {"on without a listener", none, true, false, false, notEvent, {}, false},
        {"on, subscribing fails", listener, true, true, false, "recorded failure: subscribe", {}, false},
        // The event URL, not the control URL, is subscribed to.
        {"on", listener, true, false, false, "", {"subscribe " + uri}, true},
        {"on while on", other, true, false, false, "", {}, true},
        {"off through another listener", other, false, false, false, "EventListener mismatch", {}, true},
        {"off", listener, false, false, false, "", {"unsubscribe " + uri}, false},
    };
    Kivo::Test::expectEnableEventsSteps(
        steps,
        [&](AutoPtr<Kivo::Drovik::Listener> pWith, bool enable)
        { pProxy->drovik__enableEvents(pWith, enable); },
        *pListener, journal, uri);
    // The second listener was offered while events were already on, and must have got no
    // subscription from that.
    EXPECT_FALSE(pOther->subscribed(uri));
    // On the device side the switch does nothing at all.
    SharedPtr<FakeSwitchPower> pService(new FakeSwitchPower);
    AutoPtr<SwitchPowerRemoteObject> pObject(new SwitchPowerRemoteObject("switch", pService));
    // Drops the lines of the proxy's steps, so that the empty journal below speaks for the device
    // side alone.
    journal.clear();
    EXPECT_NO_THROW(pObject->drovik__enableEvents(listener, true));
    EXPECT_NO_THROW(pObject->drovik__enableEvents(none, false));
    EXPECT_TRUE(journal.lines().empty());
    // The proxy's transport came from the recording factory and writes to the journal, so it goes
    // before the factory is taken out.
    pProxy = nullptr;
    Kivo::Drovik::TransportFactoryManager::instance().unregisterFactory("recording");
}

} // namespace
