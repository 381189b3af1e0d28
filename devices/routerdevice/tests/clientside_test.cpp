// The client side of the generated services: the proxies' requests and
// the replies they read, faults, the enable-events states, the event
// handlers and the client helper.

#include "fakegateway.h"

#include "kivo/delegate.h"
#include "kivo/drovik/drovikexception.h"
#include "kivo/drovik/orb.h"
#include "kivo/drovik/transportfactorymanager.h"
#include "kivo/testsupport/enableeventssteps.h"
#include "kivo/testsupport/expectthrows.h"
#include "kivo/testsupport/recordingeventlistener.h"
#include "kivo/testsupport/recordingtransport.h"
#include "rudov/routerdevice/layer3forwardingclient.h"
#include "rudov/routerdevice/layer3forwardingserver.h"
#include "rudov/routerdevice/wanipconnectionclient.h"
#include "rudov/routerdevice/wanipconnectionserver.h"

#include <gtest/gtest.h>

#include <functional>

using namespace RUdOV::RouterDevice;
using Kivo::AutoPtr;
using Kivo::Test::Journal;
using Kivo::Test::PlainListener;
using Kivo::Test::RecordingEventListener;
using Kivo::Test::RecordingTransport;
using Lines = std::vector<std::string>;

namespace
{

// The namespaces appear in the begin and end lines of the expected messages and as an attribute on
// the transport.
const std::string L3_NS = "urn:schemas-upnp-org:service:Layer3Forwarding:1";
const std::string IP_NS = "urn:schemas-upnp-org:service:WANIPConnection:1";
// A URI is made of the protocol, the listener's address, the protocol again, the service and the
// object id. The client helper test expects registerObject to build exactly IP_URI from a listener
// at gw:1 and the id "wan1".
const std::string L3_URI = "recording://gw:1/recording/Layer3Forwarding/l3";
const std::string IP_URI = "recording://gw:1/recording/WANIPConnection/wan1";

Lines operator+(Lines a, const Lines& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Proxies of both services on recording transports.
class GatewayClient : public ::testing::Test
{
protected:
    // The proxies already exist when this body runs, through their member initializers. The
    // factory has to be registered before they connect, since "recording" is looked up by name.
    GatewayClient()
    {
        Kivo::Drovik::TransportFactoryManager::instance().registerFactory(
            "recording", new Kivo::Test::RecordingTransportFactory(journal));
        pL3->drovik__connect("recording", L3_URI);
        pIP->drovik__connect("recording", IP_URI);
    }
    ~GatewayClient() override
    {
        Kivo::Drovik::TransportFactoryManager::instance().unregisterFactory("recording");
    }

    // The cast holds because both proxies were connected through the fixture's own factory.
    static RecordingTransport& transportOf(Kivo::Drovik::Proxy& proxy)
    {
        return static_cast<RecordingTransport&>(proxy.drovik__transport());
    }

    // Declared before the proxies, so it is destroyed after them and outlives their transports,
    // which note into it.
    Journal journal;
    AutoPtr<Layer3ForwardingProxy> pL3{new Layer3ForwardingProxy("l3")};
    AutoPtr<WANIPConnectionProxy> pIP{new WANIPConnectionProxy("wan1")};
};

// Expected lines for sending one request. The values are given as "<name> <tag> <value>" in the
// order of the action's in-arguments; an empty string leaves a trailing space, as in
// "NewRemoteHost string ".
Lines request(const std::string& oid, const std::string& tid, const std::string& action,
              const std::string& ns, const Lines& values)
{
    Lines lines{"beginRequest " + oid + " " + tid + " " + action + " request " + ns,
                "begin " + action + " request " + ns};
    lines.insert(lines.end(), values.begin(), values.end());
    lines.push_back("end " + action + " request " + ns);
    lines.push_back("sendRequest " + oid + " " + tid + " " + action + " request");
    return lines;
}

// Expected lines for reading one reply. Each entry of reads is "<name> <tag>" and gets its "read "
// prefix here; endRequest closes the exchange, also for an action without out-arguments.
Lines reply(const std::string& action, const std::string& ns, const Lines& reads)
{
    Lines lines{"begin " + action + "Response reply " + ns};
    for (const auto& read : reads)
        lines.push_back("read " + read);
    lines.push_back("end " + action + "Response reply " + ns);
    lines.push_back("endRequest");
    return lines;
}

TEST_F(GatewayClient, ProxiesWriteTheRequestAndReadTheReply)
{
    // The starting values differ from those in the scripted replies, so an out-argument that was
    // not assigned shows in the checks after the loop.
    std::string service = "unchanged";
    Kivo::UInt16 internalPort = 0;
    std::string client;
    bool enabled = false;
    std::string description;
    Kivo::UInt32 lease = 0;
    // One call with the reply it is given and the complete exchange it must leave; layer3 picks
    // the proxy, and with it the URI and namespace to compare.
    struct ProxyCase
    {
        std::string name;
        bool layer3;
        std::map<std::string, std::string> reply;
        std::function<void()> call;
        Lines exchange;
    };
    // The lambdas write to the locals above by reference, and no two cases fill the same local, so
    // the results can be checked once at the end. The external port 8080 and the internal port 80
    // differ, so a swap of the two in AddPortMapping shows.
    const std::vector<ProxyCase> cases = {
        {"GetDefaultConnectionService",
         true,
         {{"NewDefaultConnectionService", "wan1"}},
         [&] { pL3->getDefaultConnectionService(service); },
         request("l3", "Layer3Forwarding", "GetDefaultConnectionService", L3_NS, {}) +
             reply("GetDefaultConnectionService", L3_NS, {"NewDefaultConnectionService string"})},
        {"SetDefaultConnectionService",
         true,
         {},
         [&] { pL3->setDefaultConnectionService(""); },
         request("l3", "Layer3Forwarding", "SetDefaultConnectionService", L3_NS,
                 {"NewDefaultConnectionService string "}) +
             reply("SetDefaultConnectionService", L3_NS, {})},
        {"AddPortMapping",
         false,
         {},
         [&] { pIP->addPortMapping("", 8080, "TCP", 80, "192.168.1.2", true, "web", 0); },
         request("wan1", "WANIPConnection", "AddPortMapping", IP_NS,
                 {"NewRemoteHost string ", "NewExternalPort ui2 8080", "NewProtocol string TCP",
                  "NewInternalPort ui2 80", "NewInternalClient string 192.168.1.2", "NewEnabled bool true",
                  "NewPortMappingDescription string web", "NewLeaseDuration ui4 0"}) +
             reply("AddPortMapping", IP_NS, {})},
        {"GetSpecificPortMappingEntry",
         false,
         {{"NewInternalPort", "80"},
          {"NewInternalClient", "192.168.1.2"},
          {"NewEnabled", "true"},
          {"NewPortMappingDescription", "web"},
          {"NewLeaseDuration", "3600"}},
         [&] {
             // The first three arguments go out with the request; the other five are references
             // filled from the reply, in the order of its read lines.
             pIP->getSpecificPortMappingEntry("", 8080, "TCP", internalPort, client, enabled, description,
                                              lease);
         },
         request("wan1", "WANIPConnection", "GetSpecificPortMappingEntry", IP_NS,
                 {"NewRemoteHost string ", "NewExternalPort ui2 8080", "NewProtocol string TCP"}) +
             reply("GetSpecificPortMappingEntry", IP_NS,
                   {"NewInternalPort ui2", "NewInternalClient string", "NewEnabled bool",
                    "NewPortMappingDescription string", "NewLeaseDuration ui4"})},
        {"ForceTermination",
         false,
         {},
         [&] { pIP->forceTermination(); },
         request("wan1", "WANIPConnection", "ForceTermination", IP_NS, {}) +
             reply("ForceTermination", IP_NS, {})},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Several cases use the same proxy and URI, so the lines of the case before have to go
        // first.
        journal.clear();
        // The cast gives both branches the common base type; without it the conditional operator
        // would face two unrelated proxy classes.
        RecordingTransport& transport =
            transportOf(c.layer3 ? static_cast<Kivo::Drovik::Proxy&>(*pL3) : *pIP);
        transport.reply.messageName = c.name + "Response";
        transport.reply.values = c.reply;
        c.call();
        EXPECT_EQ(c.exchange, journal.linesOf((c.layer3 ? L3_URI : IP_URI) + ": "));
        // The namespace stays on the transport as an attribute after the call.
        EXPECT_EQ(c.layer3 ? L3_NS : IP_NS,
                  transport.getAttribute(Kivo::Drovik::SerializerBase::PROP_NAMESPACE));
    }
    EXPECT_EQ("wan1", service);
    EXPECT_EQ(80, internalPort);
    EXPECT_EQ("192.168.1.2", client);
    EXPECT_TRUE(enabled);
    EXPECT_EQ("web", description);
    EXPECT_EQ(3600u, lease);
}

// Runs three kinds of failure over one and the same transport. Each has to reach the caller as its
// own exception, leave the out-argument alone, end the request and let the next call succeed.
TEST_F(GatewayClient, AFailedCallReachesTheCallerAndTheNextCallWorks)
{
    RecordingTransport& transport = transportOf(*pIP);
    // script prepares the failure after the reply has been reset; call makes the call and checks
    // the exception's type and text.
    struct FailureCase
    {
        std::string name;
        std::function<void()> script;
        std::function<void(std::string&)> call;
    };
    // The fault is thrown when reading the reply begins, the missing argument comes from a reply
    // with no values, and the send failure strikes before any reply is read.
    const std::vector<FailureCase> cases = {
        {"fault reply",
         [&] { transport.reply.onBegin = [] { throw Kivo::Drovik::RemoteException("Action failed", 501); }; },
         [&](std::string& address)
         {
             Kivo::Test::expectThrows<Kivo::Drovik::RemoteException>(
                 [&] { pIP->getExternalIPAddress(address); }, "Action failed", 501);
         }},
        {"missing out-argument", [] {},
         [&](std::string& address)
         {
             Kivo::Test::expectThrows<Kivo::Drovik::MissingParamException>(
                 [&] { pIP->getExternalIPAddress(address); }, "NewExternalIPAddress");
         }},
        {"send failure", [&] { transport.failOn = "sendRequest"; },
         [&](std::string& address)
         {
             Kivo::Test::expectThrows<Kivo::IOException>([&] { pIP->getExternalIPAddress(address); },
                                                         "recorded failure: sendRequest");
         }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        transport.reply.messageName = "GetExternalIPAddressResponse";
        transport.reply.values.clear();
        transport.reply.onBegin = nullptr;
        c.script();
        // A marker that must survive the failed call: the proxy may assign the out-argument just
        // when the reply has delivered it.
        std::string address = "kept";
        journal.clear();
        c.call(address);
        EXPECT_EQ("kept", address);
        // The failed request was ended.
        EXPECT_EQ(IP_URI + ": endRequest", journal.lines().back());
        // The failed call must not leave its namespace on the request serializer, where the next
        // request would find it.
        EXPECT_FALSE(transport.request.hasProperty(Kivo::Drovik::SerializerBase::PROP_NAMESPACE));

        // Drops the throwing callback of the fault case. failOn is not reset, so the send failure
        // is expected to hit one call and then be spent.
        transport.reply.onBegin = nullptr;
        transport.reply.values = {{"NewExternalIPAddress", "203.0.113.7"}};
        pIP->getExternalIPAddress(address);
        EXPECT_EQ("203.0.113.7", address);
    }
}

// Notes each value the proxy's event fires with, and whether a sender came.
class EventRecorder
{
public:
    // The value is noted before the throw, so a delegate that fails still shows that it was
    // reached. A null sender gives "7", any other "7 from a sender".
    void onEntries(const void* pSender, const Kivo::UInt16& value)
    {
        values.push_back(std::to_string(value) + (pSender ? " from a sender" : ""));
        if (fail)
            throw Kivo::IllegalStateException("delegate failed");
    }

    Lines values;
    bool fail = false;
};

// Enabling and disabling events, step by step, with what each step must
// leave behind.
TEST_F(GatewayClient, EnableEventsStateTable)
{
    // journal is shared by both listeners and the transports; the name passed along, such as
    // "cp:1", is what tells their lines apart.
    AutoPtr<RecordingEventListener> pListener(new RecordingEventListener(journal, "cp:1"));
    AutoPtr<RecordingEventListener> pOther(new RecordingEventListener(journal, "cp:2"));
    AutoPtr<Kivo::Drovik::Listener> pPlain(new PlainListener);
    // The steps take the base type. none stays null, to show that enabling without a listener
    // gives the same error as a plain one.
    const AutoPtr<Kivo::Drovik::Listener> listener(pListener), other(pOther), none;
    const std::string notEvent = "Listener is not an EventListener";
    // The rows build on each other, so their order matters. After the listener come enable or
    // disable, whether subscribing or unsubscribing is to fail, the expected error, the new
    // journal lines and whether pListener is subscribed afterwards. A failed unsubscribe still
    // switches events off: the next disable does nothing and the next enable subscribes again,
    // although the listener has kept its subscription.
    const std::vector<Kivo::Test::EnableEventsStep> steps = {
        {"disable while disabled", listener, false, false, false, "", {}, false},
        {"enable with a plain listener", pPlain, true, false, false, notEvent, {}, false},
        {"enable with no listener", none, true, false, false, notEvent, {}, false},
        {"enable, subscribing fails", listener, true, true, false, "recorded failure: subscribe", {}, false},
        {"enable", listener, true, false, false, "", {"subscribe " + IP_URI}, true},
        {"enable again, another listener", other, true, false, false, "", {}, true},
        {"disable with another listener", other, false, false, false, "EventListener mismatch", {}, true},
        {"disable with a plain listener", pPlain, false, false, false, notEvent, {}, true},
        {"disable, unsubscribing fails",
         listener,
         false,
         false,
         true,
         "recorded failure: unsubscribe",
         {},
         true},
        {"disable after that", listener, false, false, false, "", {}, true},
        {"enable once more", listener, true, false, false, "", {"subscribe " + IP_URI}, true},
        {"disable", listener, false, false, false, "", {"unsubscribe " + IP_URI}, false},
    };
    // No event URI is set on this proxy, so the subscriptions are expected under its object URI.
    Kivo::Test::expectEnableEventsSteps(
        steps,
        [&](AutoPtr<Kivo::Drovik::Listener> pWith, bool enable) { pIP->drovik__enableEvents(pWith, enable); },
        *pListener, journal, IP_URI);
    // Enabling with a second listener while events were on was accepted without an error but must
    // not have subscribed it.
    EXPECT_FALSE(pOther->subscribed(IP_URI));
}

TEST_F(GatewayClient, EventsReachTheProxyUntilItGoes)
{
    AutoPtr<RecordingEventListener> pListener(new RecordingEventListener(journal, "cp:1"));
    EventRecorder recorder;
    // The last template argument, true, selects the callback form that also receives the sender,
    // matching the two parameters of onEntries.
    pIP->portMappingNumberOfEntriesChanged +=
        Kivo::Delegate<EventRecorder, const Kivo::UInt16, true>(&recorder, &EventRecorder::onEntries);
    // Events come from the event URI when one is set.
    pIP->drovik__setEventURI(Kivo::URI("http://gw:1/event/wan1"));
    // This comes after the event URI is set, because the URI in force now is the one the proxy
    // subscribes under.
    pIP->drovik__enableEvents(pListener, true);
    const std::string uri = "http://gw:1/event/wan1";
    ASSERT_TRUE(pListener->subscribed(uri));

    const std::string seven = "7";
    // deliver returns true when a subscriber handled the message and false when none knew its
    // name.
    EXPECT_TRUE(pListener->deliver(uri, "PortMappingNumberOfEntries", &seven));
    // Plain "7" also says that the event was fired without a sender.
    EXPECT_EQ(Lines{"7"}, recorder.values);
    // A message without its value fails and fires nothing.
    EXPECT_THROW(pListener->deliver(uri, "PortMappingNumberOfEntries", nullptr),
                 Kivo::Drovik::MissingParamException);
    // A name of another case finds no handler.
    EXPECT_FALSE(pListener->deliver(uri, "portmappingnumberofentries", &seven));
    // A failing delegate is the application's business.
    recorder.fail = true;
    // The exception does not come out of deliver, and the message still counts as handled; the
    // second "7" shows that the delegate ran before it failed.
    EXPECT_TRUE(pListener->deliver(uri, "PortMappingNumberOfEntries", &seven));
    // The extra parentheses keep the macro from splitting its arguments at the comma inside the
    // braces.
    EXPECT_EQ((Lines{"7", "7"}), recorder.values);

    // The proxy goes although unsubscribing fails; the subscriber the
    // listener kept reaches it no more.
    pListener->failUnsubscribe = true;
    // Dropping the last reference destroys the proxy, which tries to unsubscribe on its way out.
    // The failure has to be swallowed there, as an exception leaving a destructor would end the
    // program.
    EXPECT_NO_THROW(pIP = nullptr);
    // The name still finds a handler, hence true, but a delivery that got through to the recorder
    // would have added a third "7".
    EXPECT_TRUE(pListener->deliver(uri, "PortMappingNumberOfEntries", &seven));
    EXPECT_EQ((Lines{"7", "7"}), recorder.values);
}

TEST_F(GatewayClient, ClientHelperFindsLocalObjectsAndMakesProxiesForOthers)
{
    Kivo::Drovik::ORB& orb = Kivo::Drovik::ORB::instance();
    // The address gw:1 is what makes the URI of the registered object equal to IP_URI.
    const std::string listenerId = orb.registerListener(new RecordingEventListener(journal, "gw:1"));
    Kivo::SharedPtr<RUdOV::RouterDevice::Test::FakeWANIPConnection> pService(
        new RUdOV::RouterDevice::Test::FakeWANIPConnection);
    const std::string uri = WANIPConnectionServerHelper::registerObject(pService, "wan1", listenerId);
    // The lookups below depend on this URI, so the test stops here if it differs.
    ASSERT_EQ(IP_URI, uri);

    // Casting to the remote object type shows that the registered object itself was found and no
    // proxy was made for it.
    EXPECT_FALSE(WANIPConnectionClientHelper::find(uri).cast<WANIPConnectionRemoteObject>().isNull());
    // The object at this URI is of the other service, so the helper returns null and does not hand
    // out a proxy of the wrong type.
    EXPECT_TRUE(Layer3ForwardingClientHelper::find(uri).isNull());
    // No listener is registered for gw:2, so the helper makes a proxy, whose object id is the last
    // part of the path, "x".
    AutoPtr<IWANIPConnection> pRemote =
        WANIPConnectionClientHelper::find("recording://gw:2/recording/WANIPConnection/x");
    ASSERT_FALSE(pRemote.cast<WANIPConnectionProxy>().isNull());
    EXPECT_EQ("x", pRemote.cast<WANIPConnectionProxy>()->drovik__objectId());
    // A control URL is no object path: the protocol is named.
    AutoPtr<ILayer3Forwarding> pControl =
        Layer3ForwardingClientHelper::find("recording://gw:2/ctl/L3F", "recording");
    EXPECT_FALSE(pControl.cast<Layer3ForwardingProxy>().isNull());
    // The ORB is shared by the whole process, so the listener must not stay registered for the
    // tests that follow.
    orb.unregisterListener(listenerId, true);
}

} // namespace
