// A real control point, GUPnP's, against our WANIPConnection: it finds the
// device over SSDP, calls actions and receives the event the device fires
// inside an action. Everything runs in a network namespace of its own.

#include "fakegateway.h"
#include "kivo/testsupport/peerprocess.h"
#include "kivo/testsupport/upnpdevicehost.h"

#include "kivo/testsupport/externaltool.h"
#include "kivo/testsupport/multicastnamespace.h"
#include "kivo/upnp/gena/stateprovider.h"
#include "rudov/routerdevice/wanipconnectionserver.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <thread>

using namespace RUdOV::RouterDevice;
using namespace RUdOV::RouterDevice::Test;
using Kivo::Test::UPnPDeviceHost;

namespace
{

// Shared by the device description, the SSDP announcement and the control point's search target,
// which have to agree for the device to be found.
const std::string DEVICE_TYPE = "urn:schemas-upnp-org:device:WANConnectionDevice:1";
// Kept without the "uuid:" prefix, which deviceDescription() puts in front.
const std::string UDN = "6f1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d";

// Announces the connection status from inside the action, as a device
// does; the control point is waiting for the answer meanwhile.
class ConnectingWANIPConnection : public FakeWANIPConnection
{
public:
    void requestConnection() override
    {
        // The base class logs the call first; if a failure is set there, it leaves before the
        // event is fired.
        FakeWANIPConnection::requestConnection();
        connectionStatusChanged(this, std::string("Connected"));
    }
};

// The values of the initial event every new subscriber gets.
class ConnectionState : public Kivo::UPnP::GENA::StateProvider
{
public:
    ~ConnectionState() override = default;
    std::vector<std::pair<std::string, std::string>> provideState() override
    {
        // The status differs from the "Connected" that requestConnection() fires, so the
        // subscriber can tell the later event from this initial state. The address is the one
        // FakeWANIPConnection answers.
        return {{"ConnectionStatus", "Disconnected"}, {"ExternalIPAddress", "203.0.113.7"}};
    }
};

// Built at run time because the control and event addresses are known only once the service is
// published. They go in as bare paths, which the control point resolves against the address it
// loaded the description from. The SCPDURL is fixed and must match the path under which the test
// serves SERVICE_DESCRIPTION.
std::string deviceDescription(const UPnPDeviceHost::Published& published)
{
    return "<?xml version=\"1.0\"?>\n"
           "<root xmlns=\"urn:schemas-upnp-org:device-1-0\">"
           "<specVersion><major>1</major><minor>0</minor></specVersion><device>"
           "<deviceType>" +
           DEVICE_TYPE +
           "</deviceType><friendlyName>Test gateway</friendlyName>"
           "<manufacturer>Kivo</manufacturer><modelName>routerdevice</modelName><UDN>uuid:" +
           UDN +
           "</UDN>"
           "<serviceList><service><serviceType>urn:schemas-upnp-org:service:WANIPConnection:1</serviceType>"
           "<serviceId>urn:upnp-org:serviceId:WANIPConn1</serviceId><SCPDURL>/WANIPConn1.xml</SCPDURL>"
           "<controlURL>" +
           UPnPDeviceHost::pathOf(published.controlURI) +
           "</controlURL>"
           "<eventSubURL>" +
           UPnPDeviceHost::pathOf(published.eventURI) +
           "</eventSubURL>"
           "</service></serviceList></device></root>\n";
}

// What the control point reads of the service description.
const std::string SERVICE_DESCRIPTION =
    "<?xml version=\"1.0\"?>\n"
    "<scpd "
    "xmlns=\"urn:schemas-upnp-org:service-1-0\"><specVersion><major>1</major><minor>0</minor></specVersion>"
    "<actionList>"
    "<action><name>GetExternalIPAddress</name><argumentList><argument><name>NewExternalIPAddress</name>"
    "<direction>out</direction><relatedStateVariable>ExternalIPAddress</relatedStateVariable></argument>"
    "</argumentList></action>"
    "<action><name>RequestConnection</name></action>"
    "</actionList><serviceStateTable>"
    "<stateVariable "
    "sendEvents=\"yes\"><name>ConnectionStatus</name><dataType>string</dataType></stateVariable>"
    "<stateVariable "
    "sendEvents=\"yes\"><name>ExternalIPAddress</name><dataType>string</dataType></stateVariable>"
    "</serviceStateTable></scpd>\n";

TEST(GUPnPControlPoint, CallsOurWANIPConnectionAndReceivesItsEvent)
{
    std::string skipReason = Kivo::Test::whyGUPnPIsMissing();
    if (!skipReason.empty())
        GTEST_SKIP() << skipReason;
    std::string output;
    // Created outside the thread so that its call log can still be read after the gateway is gone.
    Kivo::SharedPtr<ConnectingWANIPConnection> pService(new ConnectingWANIPConnection);
    // On Linux a network namespace belongs to a thread, and threads and processes started from it
    // inherit it. Entering it on a separate thread leaves the test runner's own network as it was;
    // the gateway and the peer must therefore be started from in here.
    std::thread inNamespace(
        [&]
        {
            skipReason = Kivo::Test::enterMulticastNamespace();
            // GTEST_SKIP would only return from this lambda, so the reason is carried out in
            // skipReason and the test body skips after the join.
            if (!skipReason.empty())
                return;
            UPnPDeviceHost gateway;
            const UPnPDeviceHost::Published published =
                gateway.publish([&](const std::string& id)
                                { return WANIPConnectionServerHelper::registerObject(pService, "wan1", id); },
                                &WANIPConnectionServerHelper::enableEvents);
            // The eventing side is given the address of this local, which is destroyed before
            // gateway; that is why it is unregistered at the end of the lambda.
            ConnectionState state;
            gateway.pEventing->registerStateProvider(published.eventURI, &state);
            // Both documents and the state provider are in place before the announcement starts,
            // since the control point may fetch and subscribe as soon as it sees the device.
            gateway.serveDocument("/gateway.xml", deviceDescription(published));
            gateway.serveDocument("/WANIPConn1.xml", SERVICE_DESCRIPTION);

            UPnPDeviceHost::whileAnnounced(
                UDN, DEVICE_TYPE, "http://" + gateway.endPoint + "/gateway.xml",
                [&]
                {
                    Kivo::Test::PeerProcess controlPoint(
                        {"/usr/bin/python3", std::string(ROUTERDEVICE_TEST_DIR) + "/peers/gupnp_wanip_cp.py",
                         "--iface", "lo", "--timeout", "20", "--target", DEVICE_TYPE},
                        40);
                    controlPoint.wait(45000);
                    // Copied out because controlPoint ends with this callback, while the checks
                    // run on the main thread.
                    output = controlPoint.output();
                });
            gateway.pEventing->unregisterStateProvider(published.eventURI);
        });
    // The thread writes skipReason and output without a lock; they may be read only after this
    // join.
    inNamespace.join();
    if (!skipReason.empty())
        GTEST_SKIP() << skipReason;
    // The peer's own verdict covers what the control point saw; the call log below covers what
    // reached the device. The peer's output is attached to both so that a failure can be
    // understood.
    EXPECT_NE(std::string::npos, output.find("RESULT PASS")) << output;
    const std::vector<std::string> calls = pService->calls();
    // Comparing the whole list also fixes order and number: a repeated or additional action fails
    // the test.
    EXPECT_EQ((std::vector<std::string>{"getExternalIPAddress()", "requestConnection()"}), calls) << output;
}

} // namespace
