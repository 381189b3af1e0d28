// UPnP control and eventing against a real third-party UPnP stack, both
// ways: our control point drives a third-party device, and a third-party
// control point discovers and drives our device. Everything runs inside a
// network namespace the test makes, where multicast stays on loopback.
#include "switchpower.h"

#include "kivo/drovik/eventdispatcher.h"
#include "kivo/drovik/eventsubscriber.h"
#include "kivo/drovik/orb.h"
#include "kivo/file.h"
#include "kivo/mutex.h"
#include "kivo/net/httprequesthandlerfactory.h"
#include "kivo/net/httpserver.h"
#include "kivo/net/httpserverparams.h"
#include "kivo/net/httpserverrequest.h"
#include "kivo/net/httpserverresponse.h"
#include "kivo/net/multicastsocket.h"
#include "kivo/net/networkinterface.h"
#include "kivo/net/serversocket.h"
#include "kivo/net/socketaddress.h"
#include "kivo/streamcopier.h"
#include "kivo/testsupport/expectthrows.h"
#include "kivo/testsupport/multicastnamespace.h"
#include "kivo/testsupport/peerprocess.h"
#include "kivo/testsupport/waituntil.h"
#include "kivo/threadpool.h"
#include "kivo/upnp/gena/listener.h"
#include "kivo/upnp/gena/requesthandler.h"
#include "kivo/upnp/gena/stateprovider.h"
#include "kivo/upnp/gena/transport.h"
#include "kivo/upnp/gena/transportfactory.h"
#include "kivo/upnp/soap/listener.h"
#include "kivo/upnp/soap/requesthandler.h"
#include "kivo/upnp/soap/transport.h"
#include "kivo/upnp/soap/transportfactory.h"
#include "kivo/upnp/ssdp/ssdpresponder.h"
#include "kivo/upnp/upnpexception.h"
#include "kivo/util/timer.h"
#include "kivo/uuid.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace Kivo;
using namespace Kivo::UPnP::SOAP::Test;
using Kivo::Drovik::ORB;
using Kivo::Test::PeerProcess;
using Kivo::UPnP::UPnPException;
namespace Control = Kivo::UPnP::SOAP;
namespace GENA = Kivo::UPnP::GENA;
namespace SSDP = Kivo::UPnP::SSDP;

namespace
{

// Set by the build: the directory with the Python peer scripts and the service description.
const std::string PEERS = KIVO_UPNP_PEER_DIR;
const std::string PYTHON = "/usr/bin/python3";
// Used in both the device description and the advertisement, which have to name the same type.
const std::string DEVICE_TYPE = "urn:schemas-upnp-org:device:BinaryLight:1";

// Why the third-party stack cannot run here, or "".
std::string peerMissing()
{
    try
    {
        // Imports the exact library versions the peer scripts need; a failing command arrives as
        // an exception and turns into the reason for skipping.
        Kivo::Test::runCommand(PYTHON + " -c 'import gi; gi.require_version(\"GUPnP\", \"1.6\"); "
                                        "gi.require_version(\"GSSDP\", \"1.6\"); "
                                        "from gi.repository import GUPnP, GSSDP' 2>/dev/null");
        return "";
    }
    catch (const std::exception&)
    {
        return "GUPnP 1.6 for Python (gir1.2-gupnp-1.6, gir1.2-gssdp-1.6, python3-gi) is not installed";
    }
}

// Runs body on a thread of its own inside a fresh network namespace;
// returns why it could not, or "".
std::string inNamespace(const std::function<void()>& body)
{
    std::string reason = peerMissing();
    if (!reason.empty())
        return reason;
    // On Linux a network namespace belongs to a thread and is inherited by the threads and
    // processes it starts. Servers, timers and peers must therefore be created within body, while
    // the test's main thread stays in the original network.
    std::thread worker(
        [&]
        {
            reason = Kivo::Test::enterMulticastNamespace();
            if (reason.empty())
                body();
        });
    // reason is written by the worker, so it may be read only after the join.
    worker.join();
    return reason;
}

// An HTTP server on 127.0.0.1 and an ephemeral port of the calling thread's
// namespace; route makes the handler of each request.
class Server
{
public:
    using Route = std::function<Net::HTTPRequestHandler*(const Net::HTTPServerRequest&)>;

    // Port 0 lets the system choose a free port, which endPoint reads back from the socket. The
    // bind happens here, so the calling thread must already be in the namespace.
    explicit Server(Route route) : _socket(Net::SocketAddress("127.0.0.1", 0)), _pool(1, 8)
    {
        Net::HTTPServerParams::Ptr pParams = new Net::HTTPServerParams;
        pParams->setMaxThreads(8);
        pParams->setTimeout(Timespan(10, 0));
        _pServer.reset(new Net::HTTPServer(new Factory(std::move(route)), _pool, _socket, pParams));
        _pServer->start();
    }

    ~Server()
    {
        // Stops the server, then waits for the pool's threads, so that no handler is still using
        // the route, or the variables it captured by reference, when the members are destroyed.
        // Whatever a route captures must be declared before the server.
        _pServer->stopAll(true);
        _pool.joinAll();
    }

    std::string endPoint() const { return "127.0.0.1:" + std::to_string(_socket.address().port()); }

private:
    class Factory : public Net::HTTPRequestHandlerFactory
    {
    public:
        explicit Factory(Route route) : _route(std::move(route)) {}
        Net::HTTPRequestHandler* createRequestHandler(const Net::HTTPServerRequest& request) override
        {
            return _route(request);
        }

    private:
        Route _route;
    };

    // Members are destroyed from the bottom up: the server goes before the pool and the socket it
    // was built with.
    Net::ServerSocket _socket;
    ThreadPool _pool;
    std::unique_ptr<Net::HTTPServer> _pServer;
};

// Answers with a fixed document.
class DocumentHandler : public Net::HTTPRequestHandler
{
public:
    explicit DocumentHandler(std::string document) : _document(std::move(document)) {}
    void handleRequest(Net::HTTPServerRequest&, Net::HTTPServerResponse& response) override
    {
        // An empty document stands for an unknown one: the status becomes 404 and the body stays
        // empty.
        if (_document.empty())
            response.setStatusAndReason(Net::HTTPResponse::HTTP_NOT_FOUND);
        response.setContentType("text/xml; charset=\"utf-8\"");
        response.sendBuffer(_document.data(), _document.size());
    }

private:
    std::string _document;
};

// Records the values of the evented variable Status.
class StatusSubscriber : public Drovik::EventSubscriber
{
public:
    // Nested so that it can reach the private list and mutex of its owner.
    class Handler : public Drovik::MethodHandler
    {
    public:
        explicit Handler(StatusSubscriber& owner) : _owner(owner) {}
        void invoke(Drovik::ServerTransport&, Drovik::Deserializer& des,
                    AutoPtr<Drovik::RemoteObject>) override
        {
            // The whole event is read before the lock is taken, so a malformed one throws without
            // adding a value, and the lock is held just for the append.
            bool value = false;
            des.deserializeMessageBegin("Status", Drovik::SerializerBase::MESSAGE_EVENT);
            des.deserialize("value", true, value);
            des.deserializeMessageEnd("Status", Drovik::SerializerBase::MESSAGE_EVENT);
            FastMutex::ScopedLock lock(_owner._mutex);
            _owner._values.push_back(value);
        }

    private:
        StatusSubscriber& _owner;
    };

    explicit StatusSubscriber(const std::string& uri) : Drovik::EventSubscriber(uri)
    {
        // The key is the name of the evented variable, the same name the handler expects as the
        // message name.
        addMethodHandler("Status", new Handler(*this));
    }

    // Returns a copy, because the server's threads may append while the test looks at the values.
    std::vector<bool> values()
    {
        FastMutex::ScopedLock lock(_mutex);
        return _values;
    }

private:
    FastMutex _mutex;
    std::vector<bool> _values;
};

std::string between(const std::string& text, const std::string& before, const std::string& after)
{
    const std::size_t start = text.find(before);
    if (start == std::string::npos)
        return "";
    const std::size_t from = start + before.size();
    return text.substr(from, text.find(after, from) - from);
}

// A file that cannot be opened reads as "", which DocumentHandler would then answer with 404.
std::string readFile(const std::string& path)
{
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class UPnPPeers : public ::testing::Test
{
protected:
    // Registers both transports and the class for the whole process, so TearDown has to take them
    // out again, in reverse order, before the next test registers them anew.
    void SetUp() override
    {
        Control::TransportFactory::registerFactory(false);
        GENA::TransportFactory::registerFactory();
        // The type id is what the proxy and the remote object both return from drovik__typeId. The
        // factory serves the test where we are the control point, the skeleton the one where we
        // are the device.
        ORB::instance().registerClass(SwitchPower::TYPE_ID, new SwitchPowerProxyFactory,
                                      new SwitchPowerSkeleton);
    }

    void TearDown() override
    {
        ORB::instance().unregisterClass(SwitchPower::TYPE_ID, true);
        GENA::TransportFactory::unregisterFactory();
        Control::TransportFactory::unregisterFactory();
    }
};

} // namespace

TEST_F(UPnPPeers, OurControlPointDrivesAThirdPartyDevice)
{
    const std::string skip = inNamespace(
        [&]
        {
            PeerProcess device({PYTHON, PEERS + "/gupnp_device.py", "--iface", "lo", "--udn",
                                "uuid:peer-light-1", "--duration", "30"},
                               40);
            // The device chooses its own address, so the test learns it from this line; an empty
            // result means the line did not come in time.
            const std::string ready = device.waitForLine("READY location=", 15000);
            ASSERT_NE("", ready) << device.output();
            const std::string base = "http://" + between(ready, "location=http://", "/");

            // Events come to our control point's own HTTP server.
            Util::Timer timer;
            // Server and listener need each other: the route uses the listener, and the listener
            // needs the server's address. The pointer is therefore declared first, captured by
            // reference and filled in below. No request can be expected before that, as the device
            // learns the address only through the subscription.
            AutoPtr<GENA::Listener> pListener;
            Server callbacks([&](const Net::HTTPServerRequest&)
                             { return new GENA::RequestHandler(*pListener); });
            pListener = new GENA::Listener(callbacks.endPoint(), timer);
            AutoPtr<StatusSubscriber> pSubscriber = new StatusSubscriber(base + "/SwitchPower/Event");
            pListener->subscribeToEvents(pSubscriber);
            // The initial event carries the current state.
            ASSERT_TRUE(Kivo::Test::waitUntil([&] { return !pSubscriber->values().empty(); }))
                << device.output();
            // Values are appended in order of arrival, so the front remains the initial event even
            // if others follow.
            EXPECT_FALSE(pSubscriber->values().front());

            AutoPtr<SwitchPowerProxy> pProxy = new SwitchPowerProxy("SwitchPower.1");
            pProxy->drovik__connect(Control::Transport::PROTOCOL, base + "/SwitchPower/Control");
            // Reading the status before and after the change shows that the device, not the proxy,
            // holds the state: the proxy keeps none.
            EXPECT_FALSE(pProxy->getStatus());
            pProxy->setTarget(true);
            EXPECT_TRUE(pProxy->getStatus());
            // Both the description and the code must come through the fault. 714 lies in the range
            // left to applications, so the text has to come from the device, not from the standard
            // table.
            Kivo::Test::expectThrows<UPnPException>([&] { pProxy->fail(714); }, "Requested failure", 714);
            // The event travels apart from the action's response and may arrive after it, hence
            // the wait for a second value.
            EXPECT_TRUE(Kivo::Test::waitUntil([&] { return pSubscriber->values().size() >= 2; }));
            EXPECT_TRUE(pSubscriber->values().back());
            // Unsubscribes while the device and the callback server are still running, and stops
            // the timer last.
            pListener->unsubscribeFromEvents(pSubscriber);
            timer.cancel(true);
        });
    // GTEST_SKIP returns from the function it stands in, so it has to be here and not inside the
    // lambda, where it would leave just the body.
    if (!skip.empty())
        GTEST_SKIP() << skip;
}

namespace
{

// The switch whose status changes are evented.
class StatusDispatcher : public Drovik::EventDispatcher
{
public:
    StatusDispatcher() : Drovik::EventDispatcher(GENA::Transport::PROTOCOL) {}

    void statusChanged(bool value)
    {
        // The object id must equal the one EventedSwitch is built with, and "Status" is the
        // variable name that provideState reports as well.
        deliverEvent("SwitchPower.1", SwitchPower::TYPE_ID, "Status",
                     [value](Drovik::Serializer& ser) { ser.serialize("value", value); });
    }
};

// Joins the served object with its eventing: changes are pushed through the dispatcher, while
// provideState gives the current value on request.
class EventedSwitch : public SwitchPowerRemoteObject, public GENA::StateProvider
{
public:
    explicit EventedSwitch(AutoPtr<StatusDispatcher> pDispatcher)
        : SwitchPowerRemoteObject("SwitchPower.1"), _pDispatcher(pDispatcher)
    {
    }

    // The event goes out while the action runs, before its answer.
    void setTarget(bool value) override
    {
        // The state is changed before the event is sent, so a control point that asks for the
        // status on receiving the event gets the new value.
        SwitchPowerRemoteObject::setTarget(value);
        _value = value;
        _pDispatcher->statusChanged(value);
    }

    std::vector<std::pair<std::string, std::string>> provideState() override
    {
        // Text form of a boolean state variable: true is "1", false is "0".
        return {{"Status", _value ? "1" : "0"}};
    }

private:
    AutoPtr<StatusDispatcher> _pDispatcher;
    // A copy of the status, as the one in the base class is private. Atomic, because an action may
    // set it on one server thread while a subscription reads it on another.
    std::atomic<bool> _value{false};
};

// Makes the socket for discovery, bound to the SSDP port on the wildcard address and joined to the
// group on "lo", the interface the peer is also told to use.
Net::MulticastSocket ssdpSocket()
{
    Net::MulticastSocket socket(Net::SocketAddress(Net::IPAddress(), SSDP::SSDPResponder::MULTICAST_PORT),
                                true);
    socket.joinGroup(Net::IPAddress(SSDP::SSDPResponder::MULTICAST_HOST),
                     Net::NetworkInterface::forName("lo", Net::NetworkInterface::REQUIRE_IPV4));
    // Sender and receiver are on the same host, so without loopback the control point would not
    // hear our multicasts.
    socket.setLoopback(true);
    socket.setTimeToLive(1);
    return socket;
}

} // namespace

TEST_F(UPnPPeers, AThirdPartyControlPointDrivesOurDevice)
{
    const std::string skip = inNamespace(
        [&]
        {
            const std::string uuid = "9d4c2f10-0d2b-11ef-9a4e-3b9d2f5b7c03";
            // Declared empty and captured by reference, since the listeners and the description
            // need the server's address and the server needs the route. They are filled in before
            // the responder starts, and until then no peer has been told where to connect.
            AutoPtr<Control::Listener> pControl;
            AutoPtr<GENA::Listener> pEvents;
            std::string description;
            const std::string scpd = readFile(PEERS + "/SwitchPower1.xml");
            Server server(
                [&](const Net::HTTPServerRequest& request) -> Net::HTTPRequestHandler*
                {
                    const std::string& method = request.getMethod();
                    // One port serves everything: POST carries control, SUBSCRIBE and UNSUBSCRIBE
                    // carry eventing, and other methods are matched by path against the two
                    // documents.
                    if (method == "POST")
                        return new Control::RequestHandler(*pControl);
                    if (method == "SUBSCRIBE" || method == "UNSUBSCRIBE")
                        return new GENA::RequestHandler(*pEvents);
                    if (request.getURI() == "/description.xml")
                        return new DocumentHandler(description);
                    if (request.getURI() == "/SwitchPower1.xml")
                        return new DocumentHandler(scpd);
                    return new DocumentHandler("");
                });
            Util::Timer timer;
            pControl = new Control::Listener(server.endPoint());
            pEvents = new GENA::Listener(server.endPoint(), timer);
            ORB& orb = ORB::instance();
            const std::string controlId = orb.registerListener(pControl);
            const std::string eventsId = orb.registerListener(pEvents);
            AutoPtr<StatusDispatcher> pDispatcher = new StatusDispatcher;
            AutoPtr<EventedSwitch> pSwitch = new EventedSwitch(pDispatcher);
            // The same object is registered with both listeners and so gets two URIs, one for
            // control and one for events.
            const std::string controlURI = orb.registerObject(pSwitch, controlId);
            const std::string eventURI = orb.registerObject(pSwitch, eventsId);
            // The dispatcher and the state provider are tied to the event URI, not the control
            // URI. The provider is passed as a plain pointer, so it is unregistered below while
            // pSwitch still holds the object.
            orb.registerEventDispatcher(eventURI, pDispatcher);
            pEvents->registerStateProvider(eventURI, pSwitch.get());

            const std::string location = "http://" + server.endPoint() + "/description.xml";
            // Built only now because the URIs come from the registrations above. Just their paths
            // are written; the control point resolves them against the location of this document.
            description = "<?xml version=\"1.0\"?><root xmlns=\"urn:schemas-upnp-org:device-1-0\">"
                          "<specVersion><major>1</major><minor>0</minor></specVersion><device><deviceType>" +
                          DEVICE_TYPE +
                          "</deviceType><friendlyName>Our light</friendlyName><manufacturer>us</manufacturer>"
                          "<modelName>test light</modelName><UDN>uuid:" +
                          uuid + "</UDN><serviceList><service><serviceType>" + SwitchPower::SERVICE_TYPE +
                          "</serviceType><serviceId>urn:upnp-org:serviceId:SwitchPower</serviceId>"
                          "<SCPDURL>/SwitchPower1.xml</SCPDURL><controlURL>" +
                          URI(controlURI).getPath() + "</controlURL><eventSubURL>" + URI(eventURI).getPath() +
                          "</eventSubURL></service></serviceList></device></root>";

            SSDP::SSDPResponder responder(ssdpSocket());
            // UPnP discovery announces a device under several targets: as root device, by its
            // UUID, by device type and by service type. The same UUID and location go into all
            // four, and the UUID must match the UDN in the description.
            responder.publish(
                new SSDP::Advertisement(SSDP::Advertisement::AD_ROOT_DEVICE, UUID(uuid), location, 1800));
            responder.publish(
                new SSDP::Advertisement(SSDP::Advertisement::AD_DEVICE, UUID(uuid), location, 1800));
            responder.publish(new SSDP::Advertisement(UUID(uuid), UPnP::URN(DEVICE_TYPE), location, 1800));
            responder.publish(
                new SSDP::Advertisement(UUID(uuid), UPnP::URN(SwitchPower::SERVICE_TYPE), location, 1800));
            responder.start();

            // It finds the device, subscribes, gets the initial event, calls
            // the actions (one of them a UPnP error) and gets the events the
            // actions fire.
            PeerProcess controlPoint({PYTHON, PEERS + "/gupnp_cp.py", "--iface", "lo", "--timeout", "20",
                                      "--events", "3", "--fail-code", "714"},
                                     40);
            // The script must both exit with 0 and print its pass line. It has ended by the time
            // the line is looked for, so no further waiting is needed there.
            EXPECT_EQ(0, controlPoint.wait(30000)) << controlPoint.output();
            EXPECT_NE("", controlPoint.waitForLine("RESULT PASS", 0)) << controlPoint.output();

            // Announcing stops first, so that nobody is sent to listeners about to go; the
            // provider and the listeners are then removed while the objects they refer to still
            // exist.
            responder.stop(SSDP::SSDPResponder::STOP_SILENT);
            pEvents->unregisterStateProvider(eventURI);
            orb.unregisterListener(controlId, true);
            orb.unregisterListener(eventsId, true);
            timer.cancel(true);
        });
    if (!skip.empty())
        GTEST_SKIP() << skip;
}
