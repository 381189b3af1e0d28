// Every action and evented variable of the lighting services on the wire,
// both ways: the names and types a proxy writes and reads, the names and
// types a skeleton reads and writes, and the event messages a dispatcher
// sends and a subscriber reads. The spellings are those peers use,
// "Loadlevel" with a small l included.

#include "fakelight.h"

#include "kivo/delegate.h"
#include "kivo/drovik/transportfactorymanager.h"
#include "kivo/testsupport/recordingeventlistener.h"
#include "kivo/testsupport/recordingtransport.h"
#include "kivo/timestamp.h"
#include "rudov/lampdevice/dimmingclient.h"
#include "rudov/lampdevice/dimmingserver.h"
#include "rudov/lampdevice/switchpowerclient.h"
#include "rudov/lampdevice/switchpowerserver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

using namespace RUdOV::LampDevice;
using namespace RUdOV::LampDevice::Test;
using Kivo::AutoPtr;
using Kivo::SharedPtr;
using Kivo::Test::Journal;
using Kivo::Test::RecordingServerTransport;
using Kivo::Test::RecordingTransport;
using Lines = std::vector<std::string>;

namespace
{

// The two service types. The begin and end lines of requests, replies and events all finish with
// one of them, so a message sent under the wrong service fails the comparison.
const std::string DIMMING_NS = "urn:schemas-upnp-org:service:Dimming:1";
const std::string SWITCH_NS = "urn:schemas-upnp-org:service:SwitchPower:1";

// One argument as the transport sees it.
struct Arg
{
    std::string wireName;
    // The type name the journal writes beside the value: ui1, ui4, bool or string.
    std::string tag;
    // The value as text. It is both fed into the recorded message and expected in the journal, so
    // it must be spelt as the text overloads spell it.
    std::string value;
};

// One action: its wire names and types, and a call of the proxy method
// that returns the out-arguments it got, as "a,b".
struct Action
{
    std::string name;
    // In the order they go over the wire, since the expected lines are built in this order.
    std::vector<Arg> in;
    std::vector<Arg> out;
    // Takes the interfaces, and passes in-values that must match those listed in the row. Actions
    // without out-arguments return an empty string, which is what joined() makes of an empty list.
    std::function<std::string(IDimming&, ISwitchPower&)> call;

    // Chooses the proxy, skeleton, service type and call log for the row. It stands last with a
    // default, so the Dimming rows can leave it out.
    bool switchPower = false;
};

// An out-argument with the value the fake's level getters answer.
Arg level(const std::string& name)
{
    return {name, "ui1", text(FAKE_LEVEL)};
}
Arg flag(const std::string& name)
{
    return {name, "bool", text(FAKE_BOOL)};
}

// Calls a getter with one out-argument and returns what it got as text. The value starts as false
// or 0, while the fakes answer true, 42 and 1500, so a proxy that leaves the argument untouched is
// noticed. T can't be deduced from a lambda, so callers write outOf<bool>(...).
template <class T> std::string outOf(const std::function<void(T&)>& call)
{
    T value{};
    call(value);
    return text(value);
}

// In slot order of the services, the spellings exactly as on the wire.
const std::vector<Action>& actions()
{
    using D = IDimming;
    // Built on the first call and shared by the client and server tests, which thus hold both
    // sides to the same names. The spellings differ on purpose between rows: SetLoadLevelTarget
    // takes newLoadlevelTarget, but StartRampToLevel takes newLoadLevelTarget, and the result of
    // GetLoadLevelTarget is called GetLoadlevelTarget. Making them uniform would change what is
    // checked.
    static const std::vector<Action> table = {
        {"GetIsRamping",
         {},
         {flag("retIsRamping")},
         [](D& d, ISwitchPower&) { return outOf<bool>([&](bool& v) { d.getIsRamping(v); }); }},
        {"GetLoadLevelStatus",
         {},
         {level("retLoadlevelStatus")},
         [](D& d, ISwitchPower&)
         { return outOf<Kivo::UInt8>([&](Kivo::UInt8& v) { d.getLoadLevelStatus(v); }); }},
        {"GetLoadLevelTarget",
         {},
         {level("GetLoadlevelTarget")},
         [](D& d, ISwitchPower&)
         { return outOf<Kivo::UInt8>([&](Kivo::UInt8& v) { d.getLoadLevelTarget(v); }); }},
        {"GetOnEffectParameters",
         {},
         {{"retOnEffect", "string", FAKE_EFFECT}, level("retOnEffectLevel")},
         [](D& d, ISwitchPower&)
         {
             // Two out-arguments, so outOf doesn't fit. They are joined with a comma as joined()
             // does it, giving "LastSetting,42".
             std::string effect;
             Kivo::UInt8 level = 0;
             d.getOnEffectParameters(effect, level);
             return effect + "," + text(level);
         }},
        {"GetRampPaused",
         {},
         {flag("retRampPaused")},
         [](D& d, ISwitchPower&) { return outOf<bool>([&](bool& v) { d.getRampPaused(v); }); }},
        {"GetRampRate",
         {},
         {level("retRampRate")},
         [](D& d, ISwitchPower&) { return outOf<Kivo::UInt8>([&](Kivo::UInt8& v) { d.getRampRate(v); }); }},
        {"GetRampTime",
         {},
         {{"retRampTime", "ui4", text(FAKE_TIME)}},
         [](D& d, ISwitchPower&) { return outOf<Kivo::UInt32>([&](Kivo::UInt32& v) { d.getRampTime(v); }); }},
        {"GetStepDelta",
         {},
         {level("retStepDelta")},
         [](D& d, ISwitchPower&) { return outOf<Kivo::UInt8>([&](Kivo::UInt8& v) { d.getStepDelta(v); }); }},
        {"PauseRamp", {}, {}, [](D& d, ISwitchPower&) { return d.pauseRamp(), std::string(); }},
        {"ResumeRamp", {}, {}, [](D& d, ISwitchPower&) { return d.resumeRamp(), std::string(); }},
        {"SetLoadLevelTarget",
         {{"newLoadlevelTarget", "ui1", "80"}},
         {},
         [](D& d, ISwitchPower&) { return d.setLoadLevelTarget(80), std::string(); }},
        {"SetOnEffect",
         {{"newOnEffect", "string", "Default"}},
         {},
         [](D& d, ISwitchPower&) { return d.setOnEffect("Default"), std::string(); }},
        {"SetOnEffectLevel",
         {{"newOnEffectLevel", "ui1", "60"}},
         {},
         [](D& d, ISwitchPower&) { return d.setOnEffectLevel(60), std::string(); }},
        {"SetRampRate",
         {{"newRampRate", "ui1", "10"}},
         {},
         [](D& d, ISwitchPower&) { return d.setRampRate(10), std::string(); }},
        {"SetStepDelta",
         {{"newStepDelta", "ui1", "5"}},
         {},
         [](D& d, ISwitchPower&) { return d.setStepDelta(5), std::string(); }},
        {"StartRampDown", {}, {}, [](D& d, ISwitchPower&) { return d.startRampDown(), std::string(); }},
        {"StartRampToLevel",
         {{"newLoadLevelTarget", "ui1", "80"}, {"newRampTime", "ui4", "2000"}},
         {},
         [](D& d, ISwitchPower&) { return d.startRampToLevel(80, 2000), std::string(); }},
        {"StartRampUp", {}, {}, [](D& d, ISwitchPower&) { return d.startRampUp(), std::string(); }},
        {"StepDown", {}, {}, [](D& d, ISwitchPower&) { return d.stepDown(), std::string(); }},
        {"StepUp", {}, {}, [](D& d, ISwitchPower&) { return d.stepUp(), std::string(); }},
        {"StopRamp", {}, {}, [](D& d, ISwitchPower&) { return d.stopRamp(), std::string(); }},
        {"GetStatus",
         {},
         {flag("ResultStatus")},
         [](D&, ISwitchPower& s) { return outOf<bool>([&](bool& v) { s.getStatus(v); }); },
         true},
        {"GetTarget",
         {},
         {flag("RetTargetValue")},
         [](D&, ISwitchPower& s) { return outOf<bool>([&](bool& v) { s.getTarget(v); }); },
         true},
        {"SetTarget",
         {{"newTargetValue", "bool", "true"}},
         {},
         [](D&, ISwitchPower& s) { return s.setTarget(true), std::string(); },
         true},
    };
    return table;
}

// Puts the arguments in one line with commas between them: the values of StartRampToLevel become
// "80,2000", and no arguments give an empty string.
std::string joined(const std::vector<Arg>& args, bool names)
{
    std::string text;
    for (const Arg& arg : args)
        text += (text.empty() ? "" : ",") + (names ? arg.wireName : arg.value);
    return text;
}

// The method a service object is called with: the action's name with a
// small first letter and the in-values.
std::string serviceCall(const Action& action)
{
    // Gives the form in which the fakes note a call: StartRampToLevel with its two values becomes
    // "startRampToLevel(80,2000)".
    std::string method = action.name;
    // Moves the first letter by the distance between 'A' and 'a', so the action's name must begin
    // with a capital letter.
    method[0] = static_cast<char>(method[0] - 'A' + 'a');
    return method + "(" + joined(action.in, false) + ")";
}

// Two proxies whose transports write to a journal and answer from prepared replies, so a client
// can be tested without a device.
class LightClient : public ::testing::Test
{
protected:
    LightClient()
    {
        // The members exist by now, but connecting has to wait for this: drovik__connect finds its
        // transport through the factory registered under the same name.
        Kivo::Drovik::TransportFactoryManager::instance().registerFactory(
            "recording", new Kivo::Test::RecordingTransportFactory(journal));
        // The address stands before the transport's lines in the journal and is also the address
        // events are delivered to further down, so the tests repeat it letter by letter.
        pDimming->drovik__connect("recording", "recording://light:1/recording/Dimming/dim");
        pSwitch->drovik__connect("recording", "recording://light:1/recording/SwitchPower/switch");
    }
    ~LightClient() override
    {
        // Other tests register a factory under the same name, so it has to be free again when this
        // one ends.
        Kivo::Drovik::TransportFactoryManager::instance().unregisterFactory("recording");
    }

    // Declared first and so destroyed last, after the proxies whose transports write to it.
    Journal journal;
    AutoPtr<DimmingProxy> pDimming{new DimmingProxy("dim")};
    AutoPtr<SwitchPowerProxy> pSwitch{new SwitchPowerProxy("switch")};
};

TEST_F(LightClient, ProxiesWriteAndReadEveryActionUnderItsWireNames)
{
    for (const Action& action : actions())
    {
        SCOPED_TRACE(action.name);
        // Drops the lines of the action before, so that the comparison sees one exchange.
        journal.clear();
        const std::string ns = action.switchPower ? SWITCH_NS : DIMMING_NS;
        const std::string oid = action.switchPower ? "switch" : "dim";
        const std::string tid = action.switchPower ? "SwitchPower" : "Dimming";
        // The two proxies have different types, so one branch is cast to the common base to give
        // the conditional a single type.
        Kivo::Drovik::Proxy& proxy =
            action.switchPower ? static_cast<Kivo::Drovik::Proxy&>(*pSwitch) : *pDimming;
        // The cast holds because both proxies were connected through the recording factory.
        RecordingTransport& transport = static_cast<RecordingTransport&>(proxy.drovik__transport());
        // The reply is prepared before the call, as the proxy reads it before its method returns.
        // Its name is the action's with Response added.
        transport.reply.messageName = action.name + "Response";
        // The transport is the same for all actions of a service, so values of the last reply
        // would otherwise still be there.
        transport.reply.values.clear();
        for (const Arg& arg : action.out)
            transport.reply.values[arg.wireName] = arg.value;

        // The values must come back through the proxy's out-arguments in the order of the row, for
        // GetOnEffectParameters the effect and then the level.
        EXPECT_EQ(joined(action.out, false), action.call(*pDimming, *pSwitch));

        // Selects the lines of this one transport. They come back without the prefix, so the
        // expected lines leave it out too.
        const std::string p = "recording://light:1/recording/" + tid + "/" + oid + ": ";
        // The complete exchange: the request with its arguments, the sending, then the reply. For
        // SetStepDelta the line between begin and end of the request is "newStepDelta ui1 5", and
        // nothing is read from the reply.
        Lines expected = {"beginRequest " + oid + " " + tid + " " + action.name + " request " + ns,
                          "begin " + action.name + " request " + ns};
        for (const Arg& arg : action.in)
            expected.push_back(arg.wireName + " " + arg.tag + " " + arg.value);
        expected.push_back("end " + action.name + " request " + ns);
        expected.push_back("sendRequest " + oid + " " + tid + " " + action.name + " request");
        expected.push_back("begin " + action.name + "Response reply " + ns);
        for (const Arg& arg : action.out)
            expected.push_back("read " + arg.wireName + " " + arg.tag);
        expected.push_back("end " + action.name + "Response reply " + ns);
        expected.push_back("endRequest");
        EXPECT_EQ(expected, journal.linesOf(p));
    }
}

// The device side for both services. Each remote object shares its fake with the fixture, so a
// test can fire events on the fake or read its calls while the object uses it.
class LightServer : public ::testing::Test
{
protected:
    SharedPtr<FakeDimming> pDimming{new FakeDimming};
    SharedPtr<FakeSwitchPower> pSwitch{new FakeSwitchPower};
    // Members are initialised in the order they are declared, so the fakes must stand above the
    // objects that take them.
    AutoPtr<DimmingRemoteObject> pDimmingObject{new DimmingRemoteObject("dim", pDimming)};
    AutoPtr<SwitchPowerRemoteObject> pSwitchObject{new SwitchPowerRemoteObject("switch", pSwitch)};
};

TEST_F(LightServer, SkeletonsReadAndAnswerEveryActionUnderItsWireNames)
{
    AutoPtr<Kivo::Drovik::Skeleton> pDimmingSkeleton(new DimmingSkeleton);
    AutoPtr<Kivo::Drovik::Skeleton> pSwitchSkeleton(new SwitchPowerSkeleton);
    for (const Action& action : actions())
    {
        SCOPED_TRACE(action.name);
        const std::string ns = action.switchPower ? SWITCH_NS : DIMMING_NS;
        // Journal and transport are new for each action, so nothing has to be cleared between
        // rows.
        Journal journal;
        RecordingServerTransport transport(journal);
        transport.request.messageName = action.name;
        for (const Arg& arg : action.in)
            transport.request.values[arg.wireName] = arg.value;
        // The skeleton and the object must belong to the same service.
        if (action.switchPower)
            pSwitchSkeleton->invoke(transport, pSwitchObject);
        else
            pDimmingSkeleton->invoke(transport, pDimmingObject);

        // The mirror image of the client's journal: here the in-arguments are read and the
        // out-arguments written. The reply is opened with "sendReply reply" after the request is
        // fully read, and a line "sendReply fault" in its place would show that the action failed.
        Lines expected = {"beginRequest", "begin " + action.name + " request " + ns};
        for (const Arg& arg : action.in)
            expected.push_back("read " + arg.wireName + " " + arg.tag);
        expected.push_back("end " + action.name + " request " + ns);
        expected.push_back("sendReply reply");
        expected.push_back("begin " + action.name + "Response reply " + ns);
        for (const Arg& arg : action.out)
            expected.push_back(arg.wireName + " " + arg.tag + " " + arg.value);
        expected.push_back("end " + action.name + "Response reply " + ns);
        expected.push_back("endRequest");
        EXPECT_EQ(expected, journal.lines());
        // The fakes live through the whole loop and their logs grow, so the last entry is the one
        // that belongs to this action.
        const Lines calls = action.switchPower ? pSwitch->calls() : pDimming->calls();
        // Fatal, because back() on an empty list is undefined.
        ASSERT_FALSE(calls.empty());
        // Shows that the right method was called with its values in order. The reply alone
        // couldn't tell, since several getters answer with the same value.
        EXPECT_EQ(serviceCall(action), calls.back());
    }
}

// One evented variable: its message name and type, and how a device fires
// it and a program hears it.
struct Variable
{
    // The event's message name, also used by the tests to tell the service: Status belongs to
    // SwitchPower, the others to Dimming.
    std::string name;
    std::string tag;
    // The text of the value that fire passes; the two must be changed together.
    std::string value;
    std::function<void(FakeDimming&, FakeSwitchPower&)> fire;
    // Adds a listener that writes to the given lines. The result hides the value's type, so rows
    // with bool and with UInt8 fit in one table.
    std::function<std::shared_ptr<void>(IDimming&, ISwitchPower&, Lines&)> listen;
};

// Adds a delegate that notes the sender's presence and the value.
template <class T> struct Hearing
{
    // Not owned: the lines must stay at their place in memory as long as the event can fire.
    Lines* pHeard;
    // Writes "sender true" or "null true", so one comparison covers both the value and the missing
    // sender.
    void onValue(const void* pSender, const T& value)
    {
        pHeard->push_back(std::string(pSender ? "sender " : "null ") + text(value));
    }
};

// The caller keeps the delegate's target while the event can fire.
template <class T> std::shared_ptr<void> hear(Kivo::BasicEvent<const T>& event, Lines& heard)
{
    auto pHearing = std::make_shared<Hearing<T>>(Hearing<T>{&heard});
    // The delegate holds a plain pointer to the target. If the returned pointer were dropped, the
    // event would call into a destroyed object.
    event += Kivo::Delegate<Hearing<T>, const T, true>(pHearing.get(), &Hearing<T>::onValue);
    // Converting to shared_ptr<void> keeps the deleter of the real type, so the target is still
    // destroyed correctly.
    return pHearing;
}

const std::vector<Variable>& variables()
{
    // The three numbers differ, so an exchange of two ui1 variables shows, and RampPaused is false
    // so that both spellings of a boolean occur.
    static const std::vector<Variable> table = {
        {"IsRamping", "bool", "true", [](FakeDimming& d, FakeSwitchPower&) { d.isRampingChanged(&d, true); },
         [](IDimming& d, ISwitchPower&, Lines& h) { return hear(d.isRampingChanged, h); }},
        {"LoadLevelStatus", "ui1", "40",
         [](FakeDimming& d, FakeSwitchPower&) { d.loadLevelStatusChanged(&d, Kivo::UInt8(40)); },
         [](IDimming& d, ISwitchPower&, Lines& h) { return hear(d.loadLevelStatusChanged, h); }},
        {"RampPaused", "bool", "false",
         [](FakeDimming& d, FakeSwitchPower&) { d.rampPausedChanged(&d, false); },
         [](IDimming& d, ISwitchPower&, Lines& h) { return hear(d.rampPausedChanged, h); }},
        {"RampRate", "ui1", "25",
         [](FakeDimming& d, FakeSwitchPower&) { d.rampRateChanged(&d, Kivo::UInt8(25)); },
         [](IDimming& d, ISwitchPower&, Lines& h) { return hear(d.rampRateChanged, h); }},
        {"StepDelta", "ui1", "10",
         [](FakeDimming& d, FakeSwitchPower&) { d.stepDeltaChanged(&d, Kivo::UInt8(10)); },
         [](IDimming& d, ISwitchPower&, Lines& h) { return hear(d.stepDeltaChanged, h); }},
        {"Status", "bool", "true", [](FakeDimming&, FakeSwitchPower& s) { s.statusChanged(&s, true); },
         [](IDimming&, ISwitchPower& s, Lines& h) { return hear(s.statusChanged, h); }},
    };
    return table;
}

TEST_F(LightServer, DispatchersSendEveryVariableAsOneEventMessage)
{
    Journal journal;
    // Registered under the protocol name given to the dispatchers below, so that their messages
    // are recorded as well.
    Kivo::Drovik::TransportFactoryManager::instance().registerFactory(
        "recording", new Kivo::Test::RecordingTransportFactory(journal));
    AutoPtr<DimmingEventDispatcher> pDimmingEvents(
        new DimmingEventDispatcher(pDimmingObject.get(), "recording"));
    AutoPtr<SwitchPowerEventDispatcher> pSwitchEvents(
        new SwitchPowerEventDispatcher(pSwitchObject.get(), "recording"));
    // Both dispatchers have the same subscriber, so the messages of both services arrive under
    // "cp" and a change sent by the wrong one would be seen.
    pDimmingEvents->subscribe("sub", "cp", Kivo::Timestamp(0));
    pSwitchEvents->subscribe("sub", "cp", Kivo::Timestamp(0));
    for (const Variable& variable : variables())
    {
        SCOPED_TRACE(variable.name);
        // Drops the messages of the variables fired before.
        journal.clear();
        // Fired on the fake and not on the remote object, so the change has to pass from the
        // service through the object to the dispatcher.
        variable.fire(*pDimming, *pSwitch);
        // Status is the one SwitchPower variable in the table. A further one would have to be
        // recognised here and where the event address is chosen below.
        const bool isSwitch = variable.name == "Status";
        const std::string oid = isSwitch ? "switch" : "dim";
        const std::string tid = isSwitch ? "SwitchPower" : "Dimming";
        const std::string ns = isSwitch ? SWITCH_NS : DIMMING_NS;
        // Five lines and no more, so a change sent twice fails. The value line is called "value"
        // and not after the variable, whose name is already that of the message.
        const Lines expected = {"beginMessage " + oid + " " + tid + " " + variable.name + " event",
                                "begin " + variable.name + " event " + ns,
                                "value " + variable.tag + " " + variable.value,
                                "end " + variable.name + " event " + ns,
                                "sendMessage " + oid + " " + tid + " " + variable.name + " event"};
        Lines sent = journal.linesOf("cp: ");
        // Connecting to the subscriber isn't part of the message and need not happen for each one,
        // so that line is taken out and the order of the others is kept.
        sent.erase(std::remove(sent.begin(), sent.end(), "connect cp"), sent.end());
        EXPECT_EQ(expected, sent);
    }
    Kivo::Drovik::TransportFactoryManager::instance().unregisterFactory("recording");
}

TEST_F(LightClient, SubscribersFireEveryVariableOnTheProxyWithANullSender)
{
    AutoPtr<Kivo::Test::RecordingEventListener> pListener(
        new Kivo::Test::RecordingEventListener(journal, "cp:1"));
    // No event address has been set on these proxies, so the subscription goes to the address they
    // were connected to.
    pDimming->drovik__enableEvents(pListener, true);
    pSwitch->drovik__enableEvents(pListener, true);
    // Given its full size at once: the listeners keep pointers to the elements, and a vector that
    // grew would move them.
    std::vector<Lines> heard(variables().size());
    // Keeps the delegates' targets alive until events are switched off at the end.
    std::vector<std::shared_ptr<void>> hearings;
    for (std::size_t i = 0; i < variables().size(); ++i)
    {
        const Variable& variable = variables()[i];
        SCOPED_TRACE(variable.name);
        hearings.push_back(variable.listen(*pDimming, *pSwitch, heard[i]));
        const std::string uri = variable.name == "Status" ? "recording://light:1/recording/SwitchPower/switch"
                                                          : "recording://light:1/recording/Dimming/dim";
        // The result tells whether a handler took the event.
        EXPECT_TRUE(pListener->deliver(uri, variable.name, &variable.value));
        // The names are exact: another case reaches no handler.
        std::string lower = variable.name;
        // The names in the table all begin with a capital letter, so the small form differs in
        // each row.
        std::transform(lower.begin(), lower.end(), lower.begin(), ::tolower);
        EXPECT_FALSE(pListener->deliver(uri, lower, &variable.value));
        // Checked after both deliveries: exactly one line means that the right name fired once and
        // the small form not at all.
        EXPECT_EQ(Lines{"null " + variable.value}, heard[i]);
    }
    // Switched off while the listeners' targets still exist, as they end with this function.
    pDimming->drovik__enableEvents(pListener, false);
    pSwitch->drovik__enableEvents(pListener, false);
}

} // namespace
