// The controller against lights whose descriptions are good, incomplete or
// broken, and against no light at all: it takes what it can use, never
// crashes, and gives up with a clear message after a bounded wait. Its
// standard input is empty, which ends it like Q once it has a light.

#include "fakelight.h"

#include "kivo/net/multicastsocket.h"
#include "kivo/net/networkinterface.h"
#include "kivo/testsupport/networknamespaces.h"
#include "kivo/testsupport/peerprocess.h"
#include "kivo/testsupport/scriptedserver.h"
#include "kivo/testsupport/upnpdevicehost.h"
#include "kivo/upnp/ssdp/advertisement.h"
#include "kivo/upnp/ssdp/ssdpresponder.h"
#include "kivo/upnp/urn.h"
#include "kivo/uuid.h"
#include "rudov/lampdevice/dimmingserver.h"
#include "rudov/lampdevice/switchpowerserver.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using Kivo::Test::PeerProcess;
using Kivo::Test::UPnPDeviceHost;
using Kivo::UPnP::SSDP::Advertisement;
using Kivo::UPnP::SSDP::SSDPResponder;
using namespace RUdOV::LampDevice;

namespace
{

const std::string DEVICE_TYPE = "urn:schemas-upnp-org:device:DimmableLight:1";

struct Case
{
    std::string name;
    // The description served, from the control and event paths of the two
    // services ("" when no light answers at all).
    std::function<std::string(const std::string& switchControl, const std::string& switchEvent,
                              const std::string& dimControl, const std::string& dimEvent)>
        description;
    int exitStatus;
    std::vector<std::string> lines;
    // Where the advertisement says the description is.
    enum Location
    {
        // On the light's own host, the one that advertises.
        OWN,
        // The light served on the controller's own loopback, while the
        // advertisement comes from the light's host.
        SPOOFED,
        // On the light's host, a description that never ends.
        ENDLESS,
        // The light's own, with a terminal's escape sequence after it.
        CONTROLS
    } location = OWN;
};

// Answers every request with a chunked body that goes on until the reader
// gives up (or 64 MB, so that a reader without a bound still ends).
class EndlessDescription
{
public:
    explicit EndlessDescription(const std::string& address)
        : _sent(0),
          _server(address,
                  [this](Kivo::Net::StreamSocket& connection, const std::atomic<bool>& stopping)
                  {
                      const std::string chunk = "2000\r\n" + std::string(0x2000, ' ') + "\r\n";
                      std::size_t sent = 0;
                      try
                      {
                          char buffer[4096];
                          connection.receiveBytes(buffer, sizeof(buffer));
                          const std::string head = "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\n"
                                                   "Transfer-Encoding: chunked\r\n\r\n6\r\n<root>\r\n";
                          connection.sendBytes(head.data(), static_cast<int>(head.size()));
                          connection.setSendTimeout(Kivo::Timespan(5, 0));
                          for (; !stopping && sent < (64u << 20); sent += chunk.size())
                              connection.sendBytes(chunk.data(), static_cast<int>(chunk.size()));
                      }
                      catch (const Kivo::Exception&)
                      {
                          // The reader gave up.
                      }
                      _sent = std::max<std::size_t>(_sent, sent);
                  })
    {
    }

    std::string url() const { return _server.url("/light.xml"); }
    // The most sent to one reader.
    std::size_t sent() const { return _sent; }

private:
    std::atomic<std::size_t> _sent;
    Kivo::Test::ScriptedServer _server;
};

std::string service(const std::string& type, const std::string& control, const std::string& event)
{
    return "<service><serviceType>urn:schemas-upnp-org:service:" + type + ":1</serviceType><controlURL>" +
           control + "</controlURL><eventSubURL>" + event + "</eventSubURL></service>";
}

std::string root(const std::string& urlBase, const std::string& services)
{
    return "<?xml version=\"1.0\"?><root xmlns=\"urn:schemas-upnp-org:device-1-0\">" + urlBase +
           "<device><deviceType>" + DEVICE_TYPE + "</deviceType><serviceList>" + services +
           "</serviceList></device></root>";
}

// Both services, without URLBase.
std::string wholeLight(const std::string& switchControl, const std::string& switchEvent,
                       const std::string& dimControl, const std::string& dimEvent)
{
    return root("", service("SwitchPower", switchControl, switchEvent) +
                        service("Dimming", dimControl, dimEvent));
}

const std::string GAVE_UP = "No dimmable light found within 20 seconds.";

class Descriptions : public ::testing::TestWithParam<Case>
{
};

TEST_P(Descriptions, TheControllerUsesWhatItCanAndNeverCrashes)
{
    const Case& c = GetParam();
    Kivo::Test::VethNamespaces hosts;
    if (!hosts.reason().empty())
        GTEST_SKIP() << hosts.reason();
    std::string output;
    int status = -1;
    std::size_t endlessSent = 0;
    const std::string reason = Kivo::Test::onThreadIn(
        [&] { return Kivo::Test::enterNamespace(hosts.first().name); },
        [&]
        {
            Kivo::SharedPtr<RUdOV::LampDevice::Test::FakeSwitchPower> pSwitch(
                new RUdOV::LampDevice::Test::FakeSwitchPower);
            Kivo::SharedPtr<RUdOV::LampDevice::Test::FakeDimming> pDimming(
                new RUdOV::LampDevice::Test::FakeDimming);
            // A spoofed advertisement names the controller's own loopback,
            // where the light then serves.
            UPnPDeviceHost host(c.location == Case::SPOOFED ? "127.0.0.1" : hosts.first().address);
            const auto switchPower =
                host.publish([&](const std::string& id)
                             { return SwitchPowerServerHelper::registerObject(pSwitch, "s", id); },
                             &SwitchPowerServerHelper::enableEvents);
            const auto dimming = host.publish(
                [&](const std::string& id) { return DimmingServerHelper::registerObject(pDimming, "d", id); },
                &DimmingServerHelper::enableEvents);
            const auto path = &UPnPDeviceHost::pathOf;
            const std::string description =
                c.description(path(switchPower.controlURI), path(switchPower.eventURI),
                              path(dimming.controlURI), path(dimming.eventURI));
            host.serveDocument("/light.xml", description);

            // The light announces itself on the veth interface, where the
            // controller listens.
            const Kivo::Net::NetworkInterface veth =
                Kivo::Net::NetworkInterface::forName(hosts.first().interfaceName);
            Kivo::Net::MulticastSocket socket(
                Kivo::Net::SocketAddress(Kivo::Net::IPAddress(), SSDPResponder::MULTICAST_PORT), true);
            socket.setInterface(veth);
            socket.setLoopback(true);
            socket.joinGroup(Kivo::Net::IPAddress(SSDPResponder::MULTICAST_HOST), veth);
            SSDPResponder responder(socket);
            EndlessDescription endless(hosts.first().address);
            if (!description.empty())
            {
                std::string location =
                    c.location == Case::ENDLESS ? endless.url() : "http://" + host.endPoint + "/light.xml";
                if (c.location == Case::CONTROLS)
                    location += "\x1b[2J";
                responder.publish(new Advertisement(Kivo::UUID("0b7a3c9e-1d2f-4e5a-8b6c-7d8e9f0a1b2c"),
                                                    Kivo::UPnP::URN(DEVICE_TYPE), location, 60));
            }
            responder.start();
            PeerProcess controller({"sh", "-c", std::string("exec ") + LAMPREMOTEDEMO + " </dev/null"}, 40);
            status = controller.wait(35000);
            output = controller.output();
            endlessSent = endless.sent();
            responder.stop(SSDPResponder::STOP_SILENT);
        });
    if (!reason.empty())
        GTEST_SKIP() << reason;
    EXPECT_EQ(c.exitStatus, status) << output;
    for (const std::string& line : c.lines)
        EXPECT_NE(std::string::npos, output.find(line)) << line << "\n" << output;
    // An endless description is given up once it passes the bound.
    EXPECT_LT(endlessSent, 8u << 20);
}

INSTANTIATE_TEST_SUITE_P(
    Lights, Descriptions,
    ::testing::Values(
        // Without URLBase the URLs are relative to the description's place;
        // the empty input then ends the program as Q does.
        Case{"NoURLBase", wholeLight, 0, {"Subscribing for events...", "The light is ON.", "Shutting down"}},
        Case{"NotXML",
             [](const std::string&, const std::string&, const std::string&, const std::string&)
             { return std::string("<root><device>"); },
             70,
             {"Found DimmableLight device at", GAVE_UP}},
        // Control URLs are opaque and used as given, whatever their shape;
        // this light serves none at these, so the controller fails there.
        Case{"ForeignControlURL",
             [](const std::string&, const std::string& se, const std::string&, const std::string& de) {
                 return root("",
                             service("SwitchPower", "/ctl/switch", se) + service("Dimming", "/ctl/dim", de));
             },
             70,
             {"Found: urn:schemas-upnp-org:service:SwitchPower:1.", "Subscribing for events...",
              "Method Not Allowed"}},
        Case{"OnlySwitchPower",
             [](const std::string& sc, const std::string& se, const std::string&, const std::string&)
             { return root("", service("SwitchPower", sc, se)); },
             70,
             {GAVE_UP}},
        // A location on another host than the advertisement's is not
        // fetched, nor is more of a description read than its bound.
        Case{"SpoofedLocation",
             wholeLight,
             70,
             {"does not name the advertising host 198.18.0.1", GAVE_UP},
             Case::SPOOFED},
        Case{"EndlessDescription", wholeLight, 70, {"Description larger than 1 MB", GAVE_UP}, Case::ENDLESS},
        // What an advertisement says is logged with its control
        // characters escaped.
        Case{"ControlCharactersInLocation", wholeLight, 70, {"/light.xml\\x1b[2J.", GAVE_UP}, Case::CONTROLS},
        Case{"NoLight",
             [](const std::string&, const std::string&, const std::string&, const std::string&)
             { return std::string(); },
             70,
             {"Waiting for services...", GAVE_UP}}),
    [](const ::testing::TestParamInfo<Case>& info) { return info.param.name; });

} // namespace
