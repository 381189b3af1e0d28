// upnpc (miniupnpc's command-line client) drives our gateway: a
// WANIPConnection with a port mapping table and a WANCommonInterfaceConfig,
// published over UPnP control in a network namespace of the test's own.
// upnpc reads the device description from the URL it is given, so it
// sends no discovery traffic.

#include "fakegateway.h"
#include "kivo/testsupport/upnpdevicehost.h"

#include "kivo/testsupport/externaltool.h"
#include "kivo/testsupport/multicastnamespace.h"
#include "kivo/testsupport/servicekit.h"
#include "rudov/routerdevice/wanipconnectionserver.h"

#include <gtest/gtest.h>

#include <map>
#include <thread>
#include <tuple>

using namespace RUdOV::RouterDevice;
using Kivo::Test::runCommand;

namespace
{

// A gateway that keeps the port mappings it is given.
class MappingGateway : public RUdOV::RouterDevice::Test::FakeWANIPConnection
{
public:
    // What a mapping holds besides its key of remote host, external port and protocol.
    struct Mapping
    {
        Kivo::UInt16 internalPort;
        std::string internalClient;
        bool enabled;
        std::string description;
        Kivo::UInt32 leaseDuration;
    };
    using Key = std::tuple<std::string, Kivo::UInt16, std::string>;

    // Assigning through operator[] replaces an entry with the same key, so adding a mapping again
    // updates it and the table does not grow.
    void addPortMapping(const std::string& remoteHost, Kivo::UInt16 externalPort, const std::string& protocol,
                        Kivo::UInt16 internalPort, const std::string& internalClient, bool enabled,
                        const std::string& description, Kivo::UInt32 leaseDuration) override
    {
        Kivo::FastMutex::ScopedLock lock(_mutex);
        _mappings[Key(remoteHost, externalPort, protocol)] =
            Mapping{internalPort, internalClient, enabled, description, leaseDuration};
    }
    void deletePortMapping(const std::string& remoteHost, Kivo::UInt16 externalPort,
                           const std::string& protocol) override
    {
        Kivo::FastMutex::ScopedLock lock(_mutex);
        // erase returns the number of entries removed, so 0 means there was no such mapping and
        // the caller gets error 714.
        if (_mappings.erase(Key(remoteHost, externalPort, protocol)) == 0)
            throw Kivo::InvalidArgumentException("NoSuchEntryInArray", 714);
    }
    // Serves listing by position. The index counts in key order, by remote host, then external
    // port, then protocol, not in order of adding, and positions shift when an entry is deleted.
    void getGenericPortMappingEntry(Kivo::UInt16 index, std::string& remoteHost, Kivo::UInt16& externalPort,
                                    std::string& protocol, Kivo::UInt16& internalPort,
                                    std::string& internalClient, bool& enabled, std::string& description,
                                    Kivo::UInt32& leaseDuration) override
    {
        Kivo::FastMutex::ScopedLock lock(_mutex);
        // Checked before the iterator is moved, since stepping past the end is undefined. With one
        // mapping, index 0 is answered and index 1 gives error 713, which tells a client that the
        // list has ended.
        if (index >= _mappings.size())
            throw Kivo::InvalidArgumentException("SpecifiedArrayIndexInvalid", 713);
        auto entry = std::next(_mappings.begin(), index);
        // Unpacks the key into the three out-parameters; fill() sets the other five. When the
        // index is refused, none of them is touched.
        std::tie(remoteHost, externalPort, protocol) = entry->first;
        fill(entry->second, internalPort, internalClient, enabled, description, leaseDuration);
    }
    void getSpecificPortMappingEntry(const std::string& remoteHost, Kivo::UInt16 externalPort,
                                     const std::string& protocol, Kivo::UInt16& internalPort,
                                     std::string& internalClient, bool& enabled, std::string& description,
                                     Kivo::UInt32& leaseDuration) override
    {
        Kivo::FastMutex::ScopedLock lock(_mutex);
        auto entry = _mappings.find(Key(remoteHost, externalPort, protocol));
        // An unknown key gives the same error 714 as a failed deletion.
        if (entry == _mappings.end())
            throw Kivo::InvalidArgumentException("NoSuchEntryInArray", 714);
        fill(entry->second, internalPort, internalClient, enabled, description, leaseDuration);
    }

    std::size_t size() const
    {
        Kivo::FastMutex::ScopedLock lock(_mutex);
        return _mappings.size();
    }

private:
    // Shared by both getters. The caller must hold the lock, because m refers to an entry inside
    // the table.
    static void fill(const Mapping& m, Kivo::UInt16& internalPort, std::string& internalClient, bool& enabled,
                     std::string& description, Kivo::UInt32& leaseDuration)
    {
        internalPort = m.internalPort;
        internalClient = m.internalClient;
        enabled = m.enabled;
        description = m.description;
        leaseDuration = m.leaseDuration;
    }

    // Guards the table, as requests may be handled on threads other than the test's; mutable so
    // that the const size() can lock it.
    mutable Kivo::FastMutex _mutex;
    std::map<Key, Mapping> _mappings;
};

// Builds one service entry of the device description. Only the paths of the two URIs are used, so
// a client resolves them against the address it fetched the description from. For the id
// WANIPConn1 the SCPDURL becomes "/WANIPConn1.xml". The texts are inserted as they are and must
// not contain XML markup.
std::string service(const std::string& type, const std::string& id, const std::string& controlURI,
                    const std::string& eventURI)
{
    using Kivo::Test::UPnPDeviceHost;
    return "<service><serviceType>urn:schemas-upnp-org:service:" + type +
           ":1</serviceType><serviceId>urn:upnp-org:serviceId:" + id + "</serviceId><SCPDURL>/" + id +
           ".xml</SCPDURL><controlURL>" + Kivo::Test::UPnPDeviceHost::pathOf(controlURI) + "</controlURL><eventSubURL>" +
           Kivo::Test::UPnPDeviceHost::pathOf(eventURI) + "</eventSubURL></service>";
}

// inner is finished markup, a service list or device list or both, placed inside the element. A
// tree is therefore built from the innermost device outwards.
std::string device(const std::string& type, const std::string& udn, const std::string& inner)
{
    return "<device><deviceType>urn:schemas-upnp-org:device:" + type + ":1</deviceType><friendlyName>" +
           type +
           "</friendlyName><manufacturer>Kivo</manufacturer><modelName>routerdevice</modelName><UDN>uuid:" +
           udn + "</UDN>" + inner + "</device>";
}

// Runs upnpc against the description at url; its output, or the failure.
std::string upnpc(const std::string& url, const std::string& arguments)
{
    // The URL is quoted as one word, while arguments is left for the shell to split into options.
    // The timeout ends a hanging client after 20 seconds, and error output is merged in so that
    // the checks can see it.
    return runCommand("timeout 20 upnpc -u " + Kivo::Test::shellQuote(url) + " " + arguments + " 2>&1");
}

TEST(UpnpcPeer, ReadsTheExternalAddressAndAddsListsAndDeletesAPortMapping)
{
    if (!Kivo::Test::haveCommand("upnpc"))
        GTEST_SKIP() << "upnpc is not installed (miniupnpc)";
    // These locals carry the results out of the lab thread. They are read only after join(), so
    // they need no lock.
    std::string skipped;
    std::string failure;
    std::vector<std::string> outputs;
    // Created outside the thread, so that its table can still be examined when the device host is
    // gone.
    Kivo::SharedPtr<MappingGateway> pGateway(new MappingGateway);
    // Everything on a thread of its own: the namespace is the thread's.
    std::thread lab(
        [&]
        {
            // A non-empty result is the reason why no namespace could be entered. The thread then
            // leaves before any server is set up.
            skipped = Kivo::Test::enterMulticastNamespace();
            if (!skipped.empty())
                return;
            // An exception leaving a thread's function would terminate the whole program, so its
            // text is kept and checked after the join.
            try
            {
                const auto& commonKit = Kivo::Test::ServiceKit::find("WANCommonInterfaceConfig");
                Kivo::Test::RecordedService common = commonKit.makeRecorded("cif1");
                // Fixed out-argument values for the recorded service, keyed by argument name.
                common.pRecorder->answers = {{"NewWANAccessType", "Ethernet"},
                                             {"NewLayer1UpstreamMaxBitRate", "100000000"},
                                             {"NewLayer1DownstreamMaxBitRate", "100000000"},
                                             {"NewPhysicalLinkStatus", "Up"},
                                             {"NewTotalBytesSent", "1"},
                                             {"NewTotalBytesReceived", "2"}};
                Kivo::Test::UPnPDeviceHost gateway;
                // publish() hands the callback a listener id for the registration and returns the
                // control and event URIs that go into the description below.
                const auto ip = gateway.publish(
                    [&](const std::string& id)
                    { return WANIPConnectionServerHelper::registerObject(pGateway, "wan1", id); },
                    &WANIPConnectionServerHelper::enableEvents);
                const auto cif =
                    gateway.publish([&](const std::string& id) { return common.registerObject("cif1", id); },
                                    commonKit.enableEvents);
                // The nesting is InternetGatewayDevice, then WANDevice, then WANConnectionDevice,
                // with each service listed under the device that offers it.
                const std::string wanConnection = device(
                    "WANConnectionDevice", "gw-conn",
                    "<serviceList>" + service("WANIPConnection", "WANIPConn1", ip.controlURI, ip.eventURI) +
                        "</serviceList>");
                const std::string wan = device(
                    "WANDevice", "gw-wan",
                    "<serviceList>" +
                        service("WANCommonInterfaceConfig", "WANCommonIFC1", cif.controlURI, cif.eventURI) +
                        "</serviceList><deviceList>" + wanConnection + "</deviceList>");
                gateway.serveDocument(
                    "/rootDesc.xml",
                    "<?xml version=\"1.0\"?>\n<root xmlns=\"urn:schemas-upnp-org:device-1-0\"><specVersion>"
                    "<major>1</major><minor>0</minor></specVersion>" +
                        device("InternetGatewayDevice", "gw-root", "<deviceList>" + wan + "</deviceList>") +
                        "</root>\n");
                const std::string url = "http://" + gateway.endPoint + "/rootDesc.xml";
                // The order of the runs matters, since they share one table: the mapping for 18080
                // is added by the second, seen by the third, deleted by the fourth and must be
                // absent in the fifth. The checks below go by position in outputs.
                outputs.push_back(upnpc(url, "-s"));
                outputs.push_back(upnpc(url, "-a 127.0.0.1 8080 18080 TCP 3600"));
                outputs.push_back(upnpc(url, "-l"));
                outputs.push_back(upnpc(url, "-d 18080 TCP"));
                outputs.push_back(upnpc(url, "-l"));
                // A port beyond ui2 is refused, not cut to 4464; upnpc then
                // ends with a failure of its own.
                outputs.push_back(runCommand("timeout 20 upnpc -u " + Kivo::Test::shellQuote(url) +
                                             " -a 127.0.0.1 8080 70000 TCP 3600 2>&1 || true"));
            }
            catch (const std::exception& exc)
            {
                failure = exc.what();
            }
        });
    // Nothing is judged before this point: skipping and fatal checks return from the function they
    // stand in, which has to be the test body.
    lab.join();
    if (!skipped.empty())
        GTEST_SKIP() << skipped;
    // Comes before the count, so that a failed command is reported by its own message and not as a
    // wrong number of outputs.
    ASSERT_EQ("", failure);
    // Fatal, because the checks below index up to outputs[5].
    ASSERT_EQ(6u, outputs.size());
    EXPECT_NE(std::string::npos, outputs[0].find("ExternalIPAddress = 203.0.113.7")) << outputs[0];
    EXPECT_NE(std::string::npos, outputs[1].find("is redirected to internal 127.0.0.1:8080")) << outputs[1];
    EXPECT_NE(std::string::npos, outputs[2].find("TCP 18080->127.0.0.1:8080")) << outputs[2];
    EXPECT_NE(std::string::npos, outputs[3].find("returned : 0")) << outputs[3];
    EXPECT_EQ(std::string::npos, outputs[4].find("18080->")) << outputs[4];
    EXPECT_NE(std::string::npos, outputs[5].find("402")) << outputs[5];
    // The one valid mapping was deleted and the refused one was not stored. Had 70000 been cut to
    // 16 bits, an entry for port 4464 would be left here.
    EXPECT_EQ(0u, pGateway->size());
}

} // namespace
