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
#include <chrono>
#include <csignal>
#include <cstdio>
#include <thread>

#include <arpa/inet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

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
        CONTROLS,
        // The light's services on the controller's own loopback, its
        // description on the light's host, where the advertisement names
        // it; "@SERVICES@" in the description stands for the services'
        // "http://host:port".
        SERVICES_ON_LOOPBACK,
        // On the light's host, a server that takes the request and never
        // answers it.
        HELD
    } location = OWN;
    // Advertisements from spoofed source addresses, each naming a server
    // on its address (which nobody has), flood the link for 2 s as the
    // controller starts.
    bool flood = false;
    // The controller is asked to end (SIGTERM) while it reads a
    // description: it ends within a second.
    bool terminatedInFetch = false;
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

// Serves one document on an ephemeral port of address, whatever is asked.
class DocumentServer
{
public:
    DocumentServer(const std::string& address, const std::string& document)
        : _server(address,
                  [document](Kivo::Net::StreamSocket& connection, const std::atomic<bool>&)
                  {
                      char buffer[4096];
                      connection.receiveBytes(buffer, sizeof(buffer));
                      const std::string answer =
                          "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nContent-Length: " +
                          std::to_string(document.size()) + "\r\nConnection: close\r\n\r\n" + document;
                      connection.sendBytes(answer.data(), static_cast<int>(answer.size()));
                  })
    {
    }

    std::string url() const { return _server.url("/light.xml"); }

private:
    Kivo::Test::ScriptedServer _server;
};

// Takes each request and answers nothing, until it is stopped (or 30 s).
class HeldDescription
{
public:
    explicit HeldDescription(const std::string& address)
        : _server(address,
                  [](Kivo::Net::StreamSocket& connection, const std::atomic<bool>& stopping)
                  {
                      char buffer[4096];
                      connection.receiveBytes(buffer, sizeof(buffer));
                      const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
                      while (!stopping && std::chrono::steady_clock::now() < giveUp)
                          std::this_thread::sleep_for(std::chrono::milliseconds(10));
                  })
    {
    }

    std::string url() const { return _server.url("/light.xml"); }

private:
    Kivo::Test::ScriptedServer _server;
};

// From the namespace of the calling thread, over the interface, sends alive
// messages of dimmable lights to the SSDP
// group for duration, each from a source address of 10.99.0.0/16 of its own
// (which nobody on the link has) and naming a description there.
void floodFromSpoofedAddresses(const std::string& interfaceName, std::chrono::milliseconds duration)
{
    const auto end = std::chrono::steady_clock::now() + duration;
    for (int index = 0; std::chrono::steady_clock::now() < end; ++index)
    {
        const std::string source =
            "10.99." + std::to_string(index / 250 % 250) + "." + std::to_string(1 + index % 250);
        const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        ASSERT_GE(fd, 0);
        const int on = 1;
        // Sending from an address the host does not have takes a
        // transparent socket, and the interface given by its index.
        EXPECT_EQ(0, ::setsockopt(fd, IPPROTO_IP, IP_TRANSPARENT, &on, sizeof(on)));
        ip_mreqn interfaceIn{};
        interfaceIn.imr_ifindex = static_cast<int>(::if_nametoindex(interfaceName.c_str()));
        ::setsockopt(fd, IPPROTO_IP, IP_MULTICAST_IF, &interfaceIn, sizeof(interfaceIn));
        sockaddr_in from{};
        from.sin_family = AF_INET;
        ::inet_pton(AF_INET, source.c_str(), &from.sin_addr);
        EXPECT_EQ(0, ::bind(fd, reinterpret_cast<const sockaddr*>(&from), sizeof(from))) << source;
        char uuid[40];
        std::snprintf(uuid, sizeof(uuid), "0b7a3c9e-1d2f-4e5a-8b6c-%012d", index);
        const std::string notify =
            "NOTIFY * HTTP/1.1\r\nHOST: 239.255.255.250:1900\r\nCACHE-CONTROL: max-age=60\r\n"
            "LOCATION: http://" +
            source + ":8000/light.xml\r\nNT: " + DEVICE_TYPE + "\r\nNTS: ssdp:alive\r\nUSN: uuid:" + uuid +
            "::" + DEVICE_TYPE + "\r\n\r\n";
        sockaddr_in group{};
        group.sin_family = AF_INET;
        group.sin_port = htons(SSDPResponder::MULTICAST_PORT);
        ::inet_pton(AF_INET, SSDPResponder::MULTICAST_HOST.c_str(), &group.sin_addr);
        ::sendto(fd, notify.data(), notify.size(), 0, reinterpret_cast<const sockaddr*>(&group),
                 sizeof(group));
        ::close(fd);
        if (index % 20 == 19)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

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
            UPnPDeviceHost host(c.location == Case::SPOOFED || c.location == Case::SERVICES_ON_LOOPBACK
                                    ? "127.0.0.1"
                                    : hosts.first().address);
            const auto switchPower =
                host.publish([&](const std::string& id)
                             { return SwitchPowerServerHelper::registerObject(pSwitch, "s", id); },
                             &SwitchPowerServerHelper::enableEvents);
            const auto dimming = host.publish(
                [&](const std::string& id) { return DimmingServerHelper::registerObject(pDimming, "d", id); },
                &DimmingServerHelper::enableEvents);
            const auto path = &UPnPDeviceHost::pathOf;
            std::string description = c.description(path(switchPower.controlURI), path(switchPower.eventURI),
                                                    path(dimming.controlURI), path(dimming.eventURI));
            for (std::size_t at; (at = description.find("@SERVICES@")) != std::string::npos;)
                description.replace(at, 10, "http://" + host.endPoint);
            host.serveDocument("/light.xml", description);
            DocumentServer document(hosts.first().address, description);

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
            HeldDescription held(hosts.first().address);
            if (!description.empty())
            {
                std::string location = c.location == Case::ENDLESS                ? endless.url()
                                       : c.location == Case::SERVICES_ON_LOOPBACK ? document.url()
                                       : c.location == Case::HELD                 ? held.url()
                                                                  : "http://" + host.endPoint + "/light.xml";
                if (c.location == Case::CONTROLS)
                    location += "\x1b[2J";
                responder.publish(new Advertisement(Kivo::UUID("0b7a3c9e-1d2f-4e5a-8b6c-7d8e9f0a1b2c"),
                                                    Kivo::UPnP::URN(DEVICE_TYPE), location, 60));
            }
            responder.start();
            std::thread flood;
            if (c.flood)
            {
                // The controller reaches the spoofed addresses over the
                // link, where nobody answers for them.
                Kivo::Test::runCommand("ip route add 10.99.0.0/16 dev " + hosts.first().interfaceName);
                flood = std::thread(
                    [&]
                    {
                        if (Kivo::Test::enterNamespace(hosts.second().name).empty())
                            floodFromSpoofedAddresses(hosts.second().interfaceName, std::chrono::seconds(2));
                    });
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
            }
            PeerProcess controller({"sh", "-c", std::string("exec ") + LAMPREMOTEDEMO + " </dev/null"}, 40);
            if (c.terminatedInFetch)
            {
                EXPECT_NE("", controller.waitForLine("Retrieving device description...", 10000));
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                const auto sent = std::chrono::steady_clock::now();
                EXPECT_EQ(0, ::kill(-controller.pid(), SIGTERM));
                status = controller.wait(15000);
                EXPECT_LT(std::chrono::steady_clock::now() - sent, std::chrono::seconds(1));
            }
            else
                status = controller.wait(35000);
            output = controller.output();
            if (flood.joinable())
                flood.join();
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
        // A description is data: what looks like a reference to another
        // of its values is the text it is, so this light names services
        // of no type the controller knows.
        Case{"ReferencesInValues",
             [](const std::string& sc, const std::string& se, const std::string& dc, const std::string& de)
             {
                 return root("<types><s>urn:schemas-upnp-org:service:SwitchPower:1</s>"
                             "<d>urn:schemas-upnp-org:service:Dimming:1</d></types>",
                             "<service><serviceType>${types.s}</serviceType><controlURL>" + sc +
                                 "</controlURL><eventSubURL>" + se +
                                 "</eventSubURL></service><service><serviceType>${types.d}</serviceType>"
                                 "<controlURL>" +
                                 dc + "</controlURL><eventSubURL>" + de + "</eventSubURL></service>");
             },
             70,
             {"Found: ${types.s}.", "Found: ${types.d}.", GAVE_UP}},
        // URLs of the description that lead off the host that served it
        // are refused: the services' URLs themselves, or a URLBase (then
        // the paths are taken relative to the location, where no light
        // answers them); a URLBase on the light's own host is taken.
        Case{"ServiceURLsOnLoopback",
             [](const std::string& sc, const std::string& se, const std::string& dc, const std::string& de)
             {
                 return root("", service("SwitchPower", "@SERVICES@" + sc, "@SERVICES@" + se) +
                                     service("Dimming", "@SERVICES@" + dc, "@SERVICES@" + de));
             },
             70,
             {"Service urn:schemas-upnp-org:service:SwitchPower:1 refused: its controlURL http://127.0.0.1:",
              "is not on the host that served the description (http://198.18.0.1)", GAVE_UP},
             Case::SERVICES_ON_LOOPBACK},
        Case{"URLBaseOnLoopback",
             [](const std::string& sc, const std::string& se, const std::string& dc, const std::string& de)
             {
                 return root("<URLBase>@SERVICES@</URLBase>",
                             service("SwitchPower", sc, se) + service("Dimming", dc, de));
             },
             70,
             {"URLBase http://127.0.0.1:", "URLs are taken relative to the location"},
             Case::SERVICES_ON_LOOPBACK},
        Case{"URLBaseOnItsOwnHost",
             [](const std::string& sc, const std::string& se, const std::string& dc, const std::string& de)
             {
                 return root("<URLBase>@SERVICES@</URLBase>",
                             service("SwitchPower", sc, se) + service("Dimming", dc, de));
             },
             0,
             {"Subscribing for events...", "The light is ON."}},
        // The spoofed addresses cost the controller a short connect
        // time-out each, and take a bounded number of places: the light is
        // found all the same.
        Case{"FloodFromSpoofedAddresses",
             wholeLight,
             0,
             {"Found DimmableLight device at http://10.99.", "Subscribing for events...", "The light is ON."},
             Case::OWN,
             true},
        Case{"TerminatedWhileReadingTheDescription",
             wholeLight,
             0,
             {"Stopped while waiting for services."},
             Case::HELD,
             false,
             true},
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
