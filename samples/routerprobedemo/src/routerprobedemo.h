#ifndef ROUTERPROBEDEMO_H
#define ROUTERPROBEDEMO_H

// A UPnP control point for Internet gateway devices: finds the gateway's
// WAN connection service by SSDP, subscribes to its events and offers the
// port-mapping operations.

#include "kivo/atomiccounter.h"
#include "kivo/autoptr.h"
#include "kivo/basicevent.h"
#include "kivo/event.h"
#include "kivo/logger.h"
#include "kivo/mutex.h"
#include "kivo/net/httpserver.h"
#include "kivo/net/multicastsocket.h"
#include "kivo/net/networkinterface.h"
#include "kivo/samples/descriptionfetch.h"
#include "kivo/samples/devicedescription.h"
#include "kivo/samples/escape.h"
#include "kivo/sharedptr.h"
#include "kivo/upnp/gena/listener.h"
#include "kivo/upnp/ssdp/ssdpresponder.h"
#include "kivo/uri.h"
#include "kivo/util/timer.h"
#include "kivo/util/timertask.h"
#include "rudov/routerdevice/wanipconnection.h"
#include "rudov/routerdevice/wanpppconnection.h"

#include <atomic>
#include <string>
#include <vector>

using Kivo::peerTextForLog;

class RouterProbeDemo
{
public:
    struct PortMapping
    {
        std::string remoteHost;
        Kivo::UInt16 externalPort = 0;
        std::string protocol;
        Kivo::UInt16 internalPort = 0;
        std::string internalClient;
        bool enabled = false;
        std::string description;
        Kivo::UInt32 leaseDuration = 0;
    };

    // Listing stops after this many entries even when the gateway never
    // answers that the index is past the last one.
    static const Kivo::UInt16 MAX_LIST_ENTRIES = 1024;

    RouterProbeDemo();
    explicit RouterProbeDemo(const Kivo::Net::NetworkInterface& interface);
    // Never throws: a failure while stopping is logged.
    ~RouterProbeDemo();

    RouterProbeDemo(const RouterProbeDemo&) = delete;
    RouterProbeDemo& operator=(const RouterProbeDemo&) = delete;

    bool waitReady(long milliseconds);
    bool ready();

    std::string getExternalIPAddress();
    void addPortMapping(const PortMapping& pm);
    void deletePortMapping(const std::string& remoteHost, Kivo::UInt16 externalPort,
                           const std::string& protocol);
    void getGenericPortMappingEntry(Kivo::UInt16 index, PortMapping& pm);
    void listPortMappings(std::vector<PortMapping>& mappings);

    Kivo::BasicEvent<const std::string> connectionStatusChanged;
    Kivo::BasicEvent<const std::string> externalIPAddressChanged;
    Kivo::BasicEvent<const Kivo::UInt16> portMappingNumberOfEntriesChanged;

    static Kivo::Net::NetworkInterface findActiveInterface();

protected:
    void start();
    void stop();
    void onAdvertisementSeen(Kivo::UPnP::SSDP::Advertisement::Ptr& pAdvertisement);
    // Reads the description the advertisement names and connects to its
    // services; a failure is logged and leaves the client waiting. Runs on
    // a thread of the fetch queue; ends soon after cancelled is set.
    void fetchDeviceDescription(const Kivo::UPnP::SSDP::Advertisement& advertisement,
                                const std::atomic<bool>& cancelled);
    // The connection services of the description's devices, depth first.
    void findServices(const Kivo::Samples::DeviceDescription& description);
    template <class Service> void subscribe(Service& service, const Kivo::URI& eventURI);
    template <class Service> void unsubscribe(Kivo::AutoPtr<Service>& pService);
    void onConnectionStatusChanged(const std::string& value);
    void onExternalIPAddressChanged(const std::string& value);
    void onPortMappingNumberOfEntriesChanged(const Kivo::UInt16& value);

    static void registerTransportFactory();
    static void unregisterTransportFactory();

private:
    // The connection service the operations use: the IP one first.
    template <class Operation> auto withService(Operation operation);

    Kivo::Net::NetworkInterface _interface;
    Kivo::Net::MulticastSocket _socket;
    Kivo::SharedPtr<Kivo::UPnP::SSDP::SSDPResponder> _pSSDPResponder;
    Kivo::SharedPtr<Kivo::Net::HTTPServer> _pHTTPServer;
    Kivo::AutoPtr<Kivo::UPnP::GENA::Listener> _pListener;
    std::string _listenerId;
    Kivo::Util::Timer _timer;
    Kivo::Samples::DescriptionFetchQueue _fetches;
    Kivo::AutoPtr<RUdOV::RouterDevice::IWANIPConnection> _pWANIPConnection;
    Kivo::AutoPtr<RUdOV::RouterDevice::IWANPPPConnection> _pWANPPPConnection;
    Kivo::Event _ready{false};
    Kivo::FastMutex _mutex;
    Kivo::Logger& _logger;

    static Kivo::AtomicCounter _instanceCount;
};

#endif
