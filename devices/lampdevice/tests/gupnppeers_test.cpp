// The lighting services against GUPnP, both ways: GUPnP's control point
// finds, switches and watches a light served through our classes, and our
// SwitchPower proxy switches a GUPnP light and hears its Status. Each runs
// in a network namespace of its own whose loopback carries multicast.

#include "fakelight.h"

#include "kivo/file.h"
#include "kivo/testsupport/externaltool.h"
#include "kivo/testsupport/networknamespaces.h"
#include "kivo/testsupport/peerprocess.h"
#include "kivo/testsupport/upnpdevicehost.h"
#include "kivo/testsupport/waituntil.h"
#include "kivo/upnp/gena/stateprovider.h"
#include "kivo/upnp/soap/transport.h"
#include "kivo/upnp/ssdp/advertisement.h"
#include "kivo/upnp/ssdp/ssdpresponder.h"
#include "kivo/upnp/urn.h"
#include "kivo/uuid.h"
#include "rudov/lampdevice/switchpowerclient.h"
#include "rudov/lampdevice/switchpowerserver.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using namespace RUdOV::LampDevice;
using namespace RUdOV::LampDevice::Test;
using Kivo::AutoPtr;
using Kivo::Test::PeerProcess;
using Kivo::Test::UPnPDeviceHost;
using Kivo::UPnP::SSDP::Advertisement;
using Kivo::UPnP::SSDP::SSDPResponder;

namespace
{

// Directory of the peer scripts and the service description, set by the build.
const std::string PEERS = KIVO_GUPNP_PEER_DIR;
// Used in the device description, in an advertisement and as the control point's search target.
// The three must agree, or the light isn't found.
const std::string DEVICE_TYPE = "urn:schemas-upnp-org:device:DimmableLight:1";
// Kept without the "uuid:" prefix: the description adds it, and the UUID class is given the bare
// form.
const std::string UDN = "2fac1234-31f8-11b4-a222-08002b34c003";

// The initial event of every new subscriber: the light's power.
class PowerState : public Kivo::UPnP::GENA::StateProvider
{
public:
    // Holds a reference only, so the service must outlive this object.
    explicit PowerState(SwitchPower& service) : _service(service) {}
    // Asks the light itself, so each initial event leaves a getStatus() among the noted calls. The
    // value is written as 1 or 0, a form UPnP allows for a boolean.
    std::vector<std::pair<std::string, std::string>> provideState() override
    {
        bool status = false;
        _service.getStatus(status);
        return {{"Status", status ? "1" : "0"}};
    }

private:
    SwitchPower& _service;
};

// Reads the whole file in one go. A file that can't be opened gives an empty text, not an error.
std::string fileText(const std::string& path)
{
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Builds the device description around the addresses the host has given out. Control and event
// URLs are written as paths, which the control point resolves against the address it loaded the
// description from. The SCPDURL must match the path under which the test serves SwitchPower1.xml.
std::string description(const UPnPDeviceHost::Published& published)
{
    return "<?xml version=\"1.0\"?>\n<root xmlns=\"urn:schemas-upnp-org:device-1-0\">"
           "<specVersion><major>1</major><minor>0</minor></specVersion><device><deviceType>" +
           DEVICE_TYPE +
           "</deviceType><friendlyName>Test light</friendlyName><manufacturer>Kivo</manufacturer>"
           "<modelName>lampdevice</modelName><UDN>uuid:" +
           UDN +
           "</UDN><serviceList><service>"
           "<serviceType>urn:schemas-upnp-org:service:SwitchPower:1</serviceType>"
           "<serviceId>urn:upnp-org:serviceId:SwitchPower.0001</serviceId><SCPDURL>/SwitchPower1.xml</"
           "SCPDURL>"
           "<controlURL>" +
           UPnPDeviceHost::pathOf(published.controlURI) + "</controlURL><eventSubURL>" +
           UPnPDeviceHost::pathOf(published.eventURI) +
           "</eventSubURL></service></serviceList></device></root>\n";
}

TEST(GUPnPPeers, TheirControlPointSwitchesOurLightAndHearsItsStatus)
{
    const std::string missing = Kivo::Test::whyGUPnPIsMissing();
    if (!missing.empty())
        GTEST_SKIP() << missing;
    // Created outside the lambda, as its noted calls are read after the host and the peer are
    // gone.
    Kivo::SharedPtr<FakeSwitchPower> pService(new FakeSwitchPower);
    std::string output;
    // Runs the lambda where multicast works and returns a reason if that can't be had, in which
    // case the test is skipped and not failed.
    const std::string reason = Kivo::Test::inMulticastNamespace(
        [&]
        {
            UPnPDeviceHost host;
            const auto published =
                host.publish([&](const std::string& id)
                             { return SwitchPowerServerHelper::registerObject(pService, "switch", id); },
                             &SwitchPowerServerHelper::enableEvents);
            // Must be registered before the responder starts, since a subscriber may come right
            // after. It is declared after the host and so destroyed before it, which is why it is
            // unregistered by hand at the end.
            PowerState state(*pService);
            host.pEventing->registerStateProvider(published.eventURI, &state);
            host.serveDocument("/light.xml", description(published));
            host.serveDocument("/SwitchPower1.xml", fileText(PEERS + "/SwitchPower1.xml"));
            SSDPResponder responder(UPnPDeviceHost::loopbackSSDPSocket());
            const std::string location = "http://" + host.endPoint + "/light.xml";
            const Kivo::UUID uuid(UDN);
            // The same light is announced as root device, by its UUID and by its device type. The
            // last is what the control point searches for.
            responder.publish(new Advertisement(Advertisement::AD_ROOT_DEVICE, uuid, location, 1800));
            responder.publish(new Advertisement(Advertisement::AD_DEVICE, uuid, location, 1800));
            responder.publish(new Advertisement(uuid, Kivo::UPnP::URN(DEVICE_TYPE), location, 1800));
            // Started after both documents are served, so a control point that finds the light can
            // load them at once.
            responder.start();
            // The initial event and one for each switching.
            PeerProcess controlPoint({"/usr/bin/python3", PEERS + "/gupnp_cp.py", "--iface", "lo",
                                      "--timeout", "20", "--target", DEVICE_TYPE, "--events", "3",
                                      "--fail-code", "0"},
                                     40);
            // Lets the script end by itself before its output is taken. The output is copied out
            // because the process object ends with the lambda.
            controlPoint.wait(30000);
            output = controlPoint.output();
            responder.stop(SSDPResponder::STOP_SILENT);
            host.pEventing->unregisterStateProvider(published.eventURI);
        });
    if (!reason.empty())
        GTEST_SKIP() << reason;
    EXPECT_NE(std::string::npos, output.find("RESULT PASS")) << output;
    // The fake light starts switched on, so the three awaited events are the initial true, one for
    // setTarget(true), which changes nothing but still fires, and one for setTarget(false).
    EXPECT_NE(std::string::npos, output.find("EVENT Status=True")) << output;
    // The initial event asked for the status first.
    std::vector<std::string> calls = pService->calls();
    // Fatal, because erasing the first element of an empty vector is undefined.
    ASSERT_FALSE(calls.empty());
    calls.erase(calls.begin());
    // The extra parentheses keep the commas of the list from splitting the macro's arguments.
    EXPECT_EQ((std::vector<std::string>{"getStatus()", "setTarget(true)", "getStatus()", "setTarget(false)"}),
              calls)
        << output;
}

TEST(GUPnPPeers, OurProxySwitchesTheirLightAndHearsItsStatus)
{
    const std::string missing = Kivo::Test::whyGUPnPIsMissing();
    if (!missing.empty())
        GTEST_SKIP() << missing;
    std::string output;
    const std::string reason = Kivo::Test::inMulticastNamespace(
        [&]
        {
            PeerProcess light(
                {"/usr/bin/python3", PEERS + "/gupnp_device.py", "--iface", "lo", "--duration", "30"}, 40);
            // The line is printed once the light can be reached, and it carries the address, whose
            // port isn't known beforehand.
            const std::string ready = light.waitForLine("READY location=", 15000);
            // A fatal assertion leaves just the lambda, not the test; the lambda must return void
            // for it to compile.
            ASSERT_FALSE(ready.empty()) << light.output();
            // READY location=http://127.0.0.1:PORT/<udn>.xml udn=...
            const std::string location =
                ready.substr(ready.find('=') + 1, ready.find(' ', 6) - ready.find('=') - 1);
            const std::string base = location.substr(0, location.find('/', 7));

            UPnPDeviceHost host;
            AutoPtr<SwitchPowerProxy> pProxy(new SwitchPowerProxy(""));
            // Comes before the transport is asked for below: connecting with this protocol is what
            // makes the cast to the SOAP transport valid.
            pProxy->drovik__connect(Kivo::UPnP::SOAP::Transport::PROTOCOL, base + "/SwitchPower/Control");
            // Some peers ignore the arguments of a chunked request.
            static_cast<Kivo::UPnP::SOAP::Transport&>(pProxy->drovik__transport())
                .setChunkedTransferEncoding(false);
            pProxy->drovik__setEventURI(Kivo::URI(base + "/SwitchPower/Event"));
            Heard<bool> heard;
            // Added before events are switched on, or the initial event could pass unheard.
            pProxy->statusChanged += heard.delegate();
            pProxy->drovik__enableEvents(host.pEventing, true);
            // The initial event tells the light is off.
            EXPECT_TRUE(Kivo::Test::waitUntil([&] { return !heard.values().empty(); }));

            // The action returns with the light's answer, but the event travels on its own, so the
            // status is checked at once and the event is waited for.
            pProxy->setTarget(true);
            bool status = false;
            pProxy->getStatus(status);
            EXPECT_TRUE(status);
            // The two calls of values() take two copies. Values are added and not removed, so the
            // second can't be empty if the first was not.
            EXPECT_TRUE(
                Kivo::Test::waitUntil([&] { return !heard.values().empty() && heard.values().back(); }));
            pProxy->setTarget(false);
            // status is true from the check before, so a false here must have been read from the
            // light.
            pProxy->getTarget(status);
            EXPECT_FALSE(status);
            EXPECT_TRUE(Kivo::Test::waitUntil([&] { return !heard.values().back(); }));
            EXPECT_FALSE(heard.withSender());
            // The proxy's event still points to heard, which is destroyed before the proxy's
            // handle. Events are switched off and the proxy is released while heard exists.
            pProxy->drovik__enableEvents(host.pEventing, false);
            pProxy = nullptr;
            // Taken last, so that it holds the lines of both switchings.
            output = light.output();
        });
    if (!reason.empty())
        GTEST_SKIP() << reason;
    // The script prints Python's booleans, hence the capital letter.
    EXPECT_NE(std::string::npos, output.find("ACTION SetTarget newTargetValue=True")) << output;
    EXPECT_NE(std::string::npos, output.find("ACTION SetTarget newTargetValue=False")) << output;
}

} // namespace
