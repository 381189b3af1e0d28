// The server side of the generated services: what the method handlers
// read and write, the faults they answer with, how the event dispatcher
// serves its subscribers, and the server helper's registration.

#include "fakegateway.h"

#include "kivo/drovik/deferreddelivery.h"
#include "kivo/drovik/orb.h"
#include "kivo/drovik/transportfactorymanager.h"
#include "kivo/testsupport/expectthrows.h"
#include "kivo/testsupport/recordingeventlistener.h"
#include "kivo/testsupport/recordingtransport.h"
#include "kivo/timestamp.h"
#include "rudov/routerdevice/layer3forwardingserver.h"
#include "rudov/routerdevice/wanipconnectionserver.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>
#include <thread>

using namespace RUdOV::RouterDevice;
using Kivo::AutoPtr;
using Kivo::SharedPtr;
using Kivo::Test::Journal;
using Kivo::Test::RecordingServerTransport;
using RUdOV::RouterDevice::Test::FakeLayer3Forwarding;
using RUdOV::RouterDevice::Test::FakeWANIPConnection;
using Lines = std::vector<std::string>;

namespace
{

// Both namespaces stand verbatim in the begin and end lines of the expected journals, for requests
// and replies alike and for events too. A generated handler that pushed another namespace would
// fail the comparison.
const std::string L3_NS = "urn:schemas-upnp-org:service:Layer3Forwarding:1";
const std::string IP_NS = "urn:schemas-upnp-org:service:WANIPConnection:1";
// Compared as exact text with what GetDefaultConnectionService writes into its reply, so it has to
// equal the default that the fake service starts with.
const std::string DEFAULT_SERVICE = "uuid:gw/WANConnectionDevice:1,urn:upnp-org:serviceId:WANIPConn1";

// Joins two expected journals, left lines first. The left operand is taken by value, so a shared
// list such as keyReads stays as it was and can serve several cases.
Lines operator+(Lines a, const Lines& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Both services of a gateway, each wrapped in its remote object.
class GatewayServer : public ::testing::Test
{
protected:
    // The remote objects are built from the shared pointers to the fakes. Members are initialised
    // in the order of their declaration, so pL3 and pIP must stay declared above pL3Object and
    // pIPObject; otherwise the remote objects would be given pointers not yet constructed.
    GatewayServer()
        : pL3(new FakeLayer3Forwarding), pIP(new FakeWANIPConnection),
          pL3Object(new Layer3ForwardingRemoteObject("l3", pL3)),
          pIPObject(new WANIPConnectionRemoteObject("wan1", pIP))
    {
    }

    // Serves one scripted request through the service's skeleton.
    void serve(RecordingServerTransport& transport, const std::string& service)
    {
        // Each request gets a new skeleton, which the AutoPtr temporary keeps until invoke has
        // returned. Every name other than "Layer3Forwarding" selects the WANIPConnection pair, so
        // a misspelt service name in a case is not reported here.
        if (service == "Layer3Forwarding")
            AutoPtr<Kivo::Drovik::Skeleton>(new Layer3ForwardingSkeleton)->invoke(transport, pL3Object);
        else
            AutoPtr<Kivo::Drovik::Skeleton>(new WANIPConnectionSkeleton)->invoke(transport, pIPObject);
    }

    // Declared first and so destroyed last of these members. GatewayEvents hands it to its
    // transport factory, while the table tests hide it behind a journal of their own for each
    // case.
    Journal journal;
    // The fixture keeps its own reference to each fake besides the one given to the remote object,
    // so that a test can read the recorded calls, set a failure or fire an event directly.
    SharedPtr<FakeLayer3Forwarding> pL3;
    SharedPtr<FakeWANIPConnection> pIP;
    AutoPtr<Layer3ForwardingRemoteObject> pL3Object;
    AutoPtr<WANIPConnectionRemoteObject> pIPObject;
};

// One request: its message, in-argument values, the call the service gets
// and the journal of the exchange.
struct ActionCase
{
    // Chooses the skeleton in serve() and also the fake whose calls are counted.
    std::string service;
    std::string action;
    // Values by argument name. The map's order has no bearing on the order of reading, which only
    // the expected journal fixes.
    std::map<std::string, std::string> request;
    // Must equal the newest entry of the fake's call list, arguments included.
    std::string call;
    Lines journal;
};

// Builds the journal of a request that was read to its end. With no reads it has three lines:
// beginRequest, the begin line and the end line. A read is noted by name and type, such as
// "NewExternalPort ui2", without its value; the values are checked through the recorded call
// instead.
Lines request(const std::string& action, const std::string& ns, const Lines& reads)
{
    Lines lines{"beginRequest", "begin " + action + " request " + ns};
    for (const auto& read : reads)
        lines.push_back("read " + read);
    lines.push_back("end " + action + " request " + ns);
    return lines;
}

// Builds the journal of a successful answer. The message name is the action's with "Response"
// added, and written values are noted in full, such as "NewInternalPort ui2 80". The closing
// endRequest belongs here, so request() + reply() make up one whole exchange.
Lines reply(const std::string& action, const std::string& ns, const Lines& values)
{
    Lines lines{"sendReply reply", "begin " + action + "Response reply " + ns};
    lines.insert(lines.end(), values.begin(), values.end());
    lines.push_back("end " + action + "Response reply " + ns);
    lines.push_back("endRequest");
    return lines;
}

// Runs one table of actions through the skeletons and compares three things for each: the complete
// journal, the single call that reached the fake, and the namespace property of both serializers
// afterwards.
TEST_F(GatewayServer, HandlersReadTheRequestCallTheServiceAndWriteTheReply)
{
    // The three arguments that identify a mapping, shared by two cases. The empty remote host is
    // the reason why the expected calls open with a comma, as in "(,8080,TCP)".
    const std::map<std::string, std::string> key = {
        {"NewRemoteHost", ""}, {"NewExternalPort", "8080"}, {"NewProtocol", "TCP"}};
    // A copy of the key with the five remaining arguments added. The "true" of NewEnabled reaches
    // the service as a bool, which the recorded call shows as 1.
    std::map<std::string, std::string> mapping(key);
    mapping.insert({{"NewInternalPort", "80"},
                    {"NewInternalClient", "192.168.1.2"},
                    {"NewEnabled", "true"},
                    {"NewPortMappingDescription", "web"},
                    {"NewLeaseDuration", "3600"}});
    // The order in which the handlers must read the key, which is not the alphabetical order of
    // the map above.
    const Lines keyReads = {"NewRemoteHost string", "NewExternalPort ui2", "NewProtocol string"};
    // All cases run against the same two fakes, one after the other, so their call lists grow from
    // case to case.
    const std::vector<ActionCase> cases = {
        {"Layer3Forwarding",
         "GetDefaultConnectionService",
         {},
         "getDefaultConnectionService()",
         request("GetDefaultConnectionService", L3_NS, {}) +
             reply("GetDefaultConnectionService", L3_NS,
                   {"NewDefaultConnectionService string " + DEFAULT_SERVICE})},
        // An empty string is a value like any other.
        {"Layer3Forwarding",
         "SetDefaultConnectionService",
         {{"NewDefaultConnectionService", ""}},
         "setDefaultConnectionService()",
         request("SetDefaultConnectionService", L3_NS, {"NewDefaultConnectionService string"}) +
             reply("SetDefaultConnectionService", L3_NS, {})},
        {"WANIPConnection", "AddPortMapping", mapping, "addPortMapping(,8080,TCP,80,192.168.1.2,1,web,3600)",
         request("AddPortMapping", IP_NS,
                 keyReads + Lines{"NewInternalPort ui2", "NewInternalClient string", "NewEnabled bool",
                                  "NewPortMappingDescription string", "NewLeaseDuration ui4"}) +
             reply("AddPortMapping", IP_NS, {})},
        {"WANIPConnection", "GetSpecificPortMappingEntry", key, "getSpecificPortMappingEntry(,8080,TCP)",
         request("GetSpecificPortMappingEntry", IP_NS, keyReads) +
             reply("GetSpecificPortMappingEntry", IP_NS,
                   {"NewInternalPort ui2 80", "NewInternalClient string 192.168.1.2", "NewEnabled bool true",
                    "NewPortMappingDescription string web", "NewLeaseDuration ui4 3600"})},
        {"WANIPConnection",
         "GetGenericPortMappingEntry",
         {{"NewPortMappingIndex", "0"}},
         "getGenericPortMappingEntry(0)",
         request("GetGenericPortMappingEntry", IP_NS, {"NewPortMappingIndex ui2"}) +
             reply("GetGenericPortMappingEntry", IP_NS,
                   {"NewRemoteHost string ", "NewExternalPort ui2 8080", "NewProtocol string TCP",
                    "NewInternalPort ui2 80", "NewInternalClient string 192.168.1.2", "NewEnabled bool true",
                    "NewPortMappingDescription string web", "NewLeaseDuration ui4 0"})},
        {"WANIPConnection",
         "ForceTermination",
         {},
         "forceTermination()",
         request("ForceTermination", IP_NS, {}) + reply("ForceTermination", IP_NS, {})},
        {"WANIPConnection",
         "GetNATRSIPStatus",
         {},
         "getNATRSIPStatus()",
         request("GetNATRSIPStatus", IP_NS, {}) +
             reply("GetNATRSIPStatus", IP_NS, {"NewRSIPAvailable bool false", "NewNATEnabled bool true"})},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.action);
        // Hides the fixture's journal, so that each case starts from an empty one and is compared
        // with nothing but its own exchange.
        Journal journal;
        RecordingServerTransport transport(journal);
        transport.request.messageName = c.action;
        transport.request.values = c.request;
        // The number of calls left by earlier cases. The handler must add exactly one: a skipped
        // call and a doubled one both fail below.
        const std::size_t before =
            c.service == "Layer3Forwarding" ? pL3->calls().size() : pIP->calls().size();
        serve(transport, c.service);
        EXPECT_EQ(c.journal, journal.lines());
        const Lines calls = c.service == "Layer3Forwarding" ? pL3->calls() : pIP->calls();
        // Fatal on purpose: with an empty list the call to back() that follows would be undefined
        // behaviour.
        ASSERT_EQ(before + 1, calls.size());
        EXPECT_EQ(c.call, calls.back());
        // Both namespaces were pushed and popped again.
        EXPECT_FALSE(transport.request.hasProperty(Kivo::Drovik::SerializerBase::PROP_NAMESPACE));
        EXPECT_FALSE(transport.reply.hasProperty(Kivo::Drovik::SerializerBase::PROP_NAMESPACE));
    }
}

// Brings about failures in three ways: by an absent argument, by an exception thrown inside the
// fake, and by a reply that fails while a value is written. What decides is whether the reply was
// begun. Up to then a fault is sent; afterwards the request is only ended, since a fault would
// land in the middle of a reply.
TEST_F(GatewayServer, FailuresBeforeTheActionReturnedAreAnsweredWithOneFaultAndLaterOnesWithNothing)
{
    struct FaultCase
    {
        std::string name;
        std::string action;
        std::map<std::string, std::string> request;
        // Run by the fake inside the action to throw; null where the case fails for another
        // reason.
        std::function<void()> failure;
        // Name of the reply value at whose writing the recording transport fails. Only the last
        // case names one.
        std::string failOn;
        // Compared with the whole journal of the exchange, from beginRequest on.
        Lines tail;
        // Whether the action reached the fake. It is true for the throwing cases as well, because
        // the fake records a call even when that call then throws.
        bool called;
        // Served with an object of another service.
        bool otherObject = false;
    };
    // The opening shared by the three throwing cases: their argument was read completely before
    // the service was called.
    const Lines readType = request("SetConnectionType", IP_NS, {"NewConnectionType string"});
    // The number that ends each fault line is the exception's code: 703 is passed through from the
    // Kivo exception, while the others give 0. In the first case no end line of the request
    // appears, because reading stops at the missing argument.
    const std::vector<FaultCase> cases = {
        {"missing argument",
         "SetConnectionType",
         {},
         nullptr,
         "",
         {"beginRequest", "begin SetConnectionType request " + IP_NS, "read NewConnectionType string",
          "sendReply fault",
          "fault SetConnectionType Failed to deserialize data: missing mandatory parameter: "
          "NewConnectionType 0",
          "endRequest"},
         false},
        {"Kivo::Exception",
         "SetConnectionType",
         {{"NewConnectionType", "PPPoE"}},
         [] { throw Kivo::InvalidArgumentException("no such type", 703); },
         "",
         readType + Lines{"sendReply fault", "fault SetConnectionType Invalid argument: no such type 703",
                          "endRequest"},
         true},
        {"std::exception",
         "SetConnectionType",
         {{"NewConnectionType", "PPPoE"}},
         [] { throw std::runtime_error("disk on fire"); },
         "",
         readType +
             Lines{"sendReply fault", "fault SetConnectionType Exception: disk on fire 0", "endRequest"},
         true},
        {"anything else",
         "SetConnectionType",
         {{"NewConnectionType", "PPPoE"}},
         [] { throw 42; },
         "",
         readType +
             Lines{"sendReply fault", "fault SetConnectionType Exception: Unknown Exception 0", "endRequest"},
         true},
        // An object of another service under this skeleton gets a fault, never a bad cast.
        {"object of another service",
         "GetExternalIPAddress",
         {},
         nullptr,
         "",
         request("GetExternalIPAddress", IP_NS, {}) +
             Lines{"sendReply fault",
                   "fault GetExternalIPAddress Null pointer: WANIPConnection remote object 0", "endRequest"},
         false,
         true},
        {"failure after the reply has begun",
         "GetExternalIPAddress",
         {},
         nullptr,
         "NewExternalIPAddress",
         request("GetExternalIPAddress", IP_NS, {}) +
             Lines{"sendReply reply", "begin GetExternalIPAddressResponse reply " + IP_NS, "endRequest"},
         true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Journal journal;
        RecordingServerTransport transport(journal);
        transport.request.messageName = c.action;
        transport.request.values = c.request;
        transport.reply.failOn = c.failOn;
        // Set anew for every case, with null too, so that a failure from the case before does not
        // stay in the shared fake.
        pIP->setFailure(c.failure);
        const std::size_t before = pIP->calls().size();
        // serve() pairs each skeleton with its own object, so the mismatched pair has to be
        // invoked by hand.
        if (c.otherObject)
        {
            EXPECT_NO_THROW(
                AutoPtr<Kivo::Drovik::Skeleton>(new WANIPConnectionSkeleton)->invoke(transport, pL3Object));
        }
        else
            EXPECT_NO_THROW(serve(transport, "WANIPConnection"));
        // The journal proves both sides of the rule: one fault where the reply had not begun, and
        // none after a begun reply.
        EXPECT_EQ(c.tail, journal.lines());
        EXPECT_EQ(before + (c.called ? 1 : 0), pIP->calls().size());
    }
}

// A dispatcher whose subscriber table a test can read.
class InspectableDispatcher : public WANIPConnectionEventDispatcher
{
public:
    using WANIPConnectionEventDispatcher::WANIPConnectionEventDispatcher;

    Lines subscribers()
    {
        // The base class's own mutex, so that the keys are copied while no delivery or
        // subscription changes the table. The caller then compares a snapshot.
        Kivo::FastMutex::ScopedLock lock(_mutex);
        Lines uris;
        for (const auto& entry : _subscribers)
            uris.push_back(entry.first);
        return uris;
    }
};

// Event transports of the protocol "recording" note into journal.
class GatewayEvents : public GatewayServer
{
protected:
    // The factory goes into a process-wide manager and writes to the journal of this fixture,
    // which the base class has already constructed at this point.
    GatewayEvents()
    {
        Kivo::Drovik::TransportFactoryManager::instance().registerFactory(
            "recording", new Kivo::Test::RecordingTransportFactory(journal));
    }
    // Runs before the base class destroys the journal. Without it the manager would keep a factory
    // whose journal is gone, and the next test's fixture would find "recording" already taken.
    ~GatewayEvents() override
    {
        Kivo::Drovik::TransportFactoryManager::instance().unregisterFactory("recording");
    }

    // The five lines that one delivered PortMappingNumberOfEntries event leaves for one end point.
    // Connecting is not among them, because it happens only at the first delivery. The object
    // "wan1" is fixed here, so events of the other service are written out in their test.
    static Lines event(const std::string& endPoint, const std::string& value)
    {
        const std::string p = endPoint + ": ";
        return {p + "beginMessage wan1 WANIPConnection PortMappingNumberOfEntries event",
                p + "begin PortMappingNumberOfEntries event " + IP_NS, p + "value ui2 " + value,
                p + "end PortMappingNumberOfEntries event " + IP_NS,
                p + "sendMessage wan1 WANIPConnection PortMappingNumberOfEntries event"};
    }
};

// Covers four kinds of subscriber at once: one without expiry, one whose transport fails, one
// expired and one that expires later.
TEST_F(GatewayEvents, DispatcherSendsOneMessagePerLiveSubscriberAndDropsOnlyExpiredOnes)
{
    AutoPtr<InspectableDispatcher> pDispatcher(new InspectableDispatcher(pIPObject.get(), "recording"));
    const Kivo::Timestamp now;
    // An expiry of 0 lies before now and yet the subscriber is kept, so 0 stands for a
    // subscription without end.
    pDispatcher->subscribe("sub-a", "alive-a", Kivo::Timestamp(0));
    pDispatcher->subscribe("sub-b", "failing-b", Kivo::Timestamp(0));
    pDispatcher->subscribe("sub-c", "expired-c", now - 1000000);
    // The factor is a TimeDiff so that the product is computed in that type: 3600 * 1000000 is
    // 3600000000, beyond the 2147483647 of a 32-bit int.
    pDispatcher->subscribe("sub-d", "later-d", now + 3600 * Kivo::Timestamp::TimeDiff(1000000));

    pIP->portMappingNumberOfEntriesChanged(pIP.get(), 3);
    // The dispatcher connects to all live subscribers first and sends afterwards. failing-b is
    // connected but leaves no message lines, and its failure does not keep later-d from being
    // served. expired-c is not even connected.
    EXPECT_EQ((Lines{"alive-a: connect alive-a", "failing-b: connect failing-b", "later-d: connect later-d"} +
               event("alive-a", "3") + event("later-d", "3")),
              journal.lines());
    EXPECT_EQ((Lines{"sub-a", "sub-b", "sub-d"}), pDispatcher->subscribers());

    // Transports stay; the failing subscriber is tried again and stays too.
    journal.clear();
    pIP->portMappingNumberOfEntriesChanged(pIP.get(), 4);
    // No connect lines this time: the transports of the first event are used again.
    EXPECT_EQ(event("alive-a", "4") + event("later-d", "4"), journal.lines());
    EXPECT_EQ((Lines{"sub-a", "sub-b", "sub-d"}), pDispatcher->subscribers());

    // Without a sender nothing is sent.
    journal.clear();
    // Three subscribers are still in the table, so an empty journal can only come from the null
    // sender.
    pDispatcher->event__portMappingNumberOfEntriesChanged(nullptr, 5);
    EXPECT_TRUE(journal.lines().empty());
}

// Checks the order of an exchange whose action changes an evented value. The subscriber's
// transport is connected while the action runs, but the message must wait until the request has
// ended.
TEST_F(GatewayEvents, EventFiredInsideAnActionLeavesAfterTheActionsAnswer)
{
    AutoPtr<Layer3ForwardingEventDispatcher> pDispatcher(
        new Layer3ForwardingEventDispatcher(pL3Object.get(), "recording"));
    pDispatcher->subscribe("sub", "cp", Kivo::Timestamp(0));
    RecordingServerTransport transport(journal);
    transport.request.messageName = "SetDefaultConnectionService";
    transport.request.values = {{"NewDefaultConnectionService", "wan2"}};
    serve(transport, "Layer3Forwarding");
    // The event went to the delivery thread when the request ended.
    Kivo::Drovik::DeferredDelivery::drain();
    // Read only after drain(), since the delivery thread writes to the same journal and its lines
    // might otherwise be missing.
    const Lines journalLines = journal.lines();
    // The connect line stands between the request and the reply, and the message lines follow the
    // reply's endRequest. A message sent straight from the action would show up before the reply.
    const Lines expected =
        request("SetDefaultConnectionService", L3_NS, {"NewDefaultConnectionService string"}) +
        Lines{"cp: connect cp"} + reply("SetDefaultConnectionService", L3_NS, {}) +
        Lines{"cp: beginMessage l3 Layer3Forwarding DefaultConnectionService event",
              "cp: begin DefaultConnectionService event " + L3_NS, "cp: value string wan2",
              "cp: end DefaultConnectionService event " + L3_NS,
              "cp: sendMessage l3 Layer3Forwarding DefaultConnectionService event"};
    EXPECT_EQ(expected, journalLines);
}

// Follows one registration through its whole life: listener, objects, events on, an event
// delivered, objects removed, listener removed.
TEST_F(GatewayEvents, ServerHelperRegistersObjectsAndSwitchesTheirEventsOn)
{
    Kivo::Drovik::ORB& orb = Kivo::Drovik::ORB::instance();
    // The returned id ties the objects below to this listener, so the listener has to be
    // registered before them.
    const std::string listenerId =
        orb.registerListener(new Kivo::Test::RecordingEventListener(journal, "gw:1", "recording"));
    const std::string l3URI = Layer3ForwardingServerHelper::registerObject(pL3, "l3", listenerId);
    const std::string ipURI = WANIPConnectionServerHelper::registerObject(pIP, "wan1", listenerId);
    // The URI holds the listener's end point gw:1 and ends with the service's type name and the
    // object id passed at registration.
    EXPECT_EQ("recording://gw:1/recording/WANIPConnection/wan1", ipURI);

    // Another service's object is no WANIPConnection.
    Kivo::Test::expectThrows<Kivo::NotFoundException>(
        [&] { WANIPConnectionServerHelper::enableEvents(l3URI, "recording"); }, "remote object: " + l3URI);
    Kivo::Test::expectThrows<Kivo::NullPointerException>(
        [&]
        { WANIPConnectionServerHelper::registerObject(SharedPtr<WANIPConnection>(), "none", listenerId); },
        "service object");

    // Called twice with the same arguments. If both dispatchers stayed attached to the service,
    // one change would be sent twice.
    WANIPConnectionServerHelper::enableEvents(ipURI, "recording");
    // A second call replaces the first dispatcher: one message per event.
    WANIPConnectionServerHelper::enableEvents(ipURI, "recording");
    // Subscribed after the second call, so the subscriber belongs to the dispatcher now in force.
    orb.findEventDispatcher(ipURI, "recording")->subscribe("sub", "cp", Kivo::Timestamp(0));
    // Drops whatever registration and enabling noted, so that the connect line comes first in the
    // comparison.
    journal.clear();
    pIP->portMappingNumberOfEntriesChanged(pIP.get(), 7);
    EXPECT_EQ(Lines{"cp: connect cp"} + event("cp", "7"), journal.lines());

    WANIPConnectionServerHelper::unregisterObject(ipURI);
    Layer3ForwardingServerHelper::unregisterObject(l3URI);
    journal.clear();
    // The service outlives its registration because the fixture holds it, so it can still fire.
    // Silence shows that the dispatcher no longer listens to it.
    pIP->portMappingNumberOfEntriesChanged(pIP.get(), 8);
    EXPECT_TRUE(journal.lines().empty());
    orb.unregisterListener(listenerId, true);
}

TEST(ServerHelper, FirstUseFromTwoThreadsRegistersTheSkeletonOnce)
{
    // Nothing is registered under this URI; the call serves only to make both threads enter the
    // helper at about the same time. An exception leaving either thread would terminate the
    // program.
    auto firstUse = [] { Layer3ForwardingServerHelper::unregisterObject("recording://gw:1/recording/x/y"); };
    std::thread a(firstUse);
    std::thread b(firstUse);
    a.join();
    b.join();
    EXPECT_FALSE(Kivo::Drovik::ORB::instance()
                     .skeletonForClass("Layer3Forwarding")
                     .cast<Layer3ForwardingSkeleton>()
                     .isNull());
}

TEST(ServerHelper, ProcessExitAfterTheBrokerShutDownEndsCleanly)
{
    // The child runs the program anew: a fork of a process whose earlier
    // tests left threads running (a timer, a delivery thread) would inherit
    // their locks and condition variables without the threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The helper is used before the broker shuts down, and std::exit then runs the destructors of
    // static objects. A crash there would change the exit code, which must be 0.
    EXPECT_EXIT(
        {
            Layer3ForwardingServerHelper::unregisterObject("recording://gw:1/recording/x/y");
            Kivo::Drovik::ORB::instance().shutdown();
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(ServiceInterface, TypeIdIsOneStringPerService)
{
    // Compares addresses, not text: two strings with equal content would not pass. The names
    // checked below are also those used in object URIs and for looking up a skeleton.
    EXPECT_EQ(&IWANIPConnection::drovik__typeId(), &IWANIPConnection::drovik__typeId());
    EXPECT_EQ("WANIPConnection", IWANIPConnection::drovik__typeId());
    EXPECT_EQ("Layer3Forwarding", ILayer3Forwarding::drovik__typeId());
}

} // namespace
