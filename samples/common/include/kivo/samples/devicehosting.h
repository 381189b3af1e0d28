#ifndef KIVO_SAMPLES_DEVICEHOSTING_H
#define KIVO_SAMPLES_DEVICEHOSTING_H

#include "kivo/exception.h"
#include "kivo/net/httpserverparams.h"
#include "kivo/net/ipaddress.h"
#include "kivo/net/multicastsocket.h"
#include "kivo/net/networkinterface.h"
#include "kivo/net/socketaddress.h"
#include "kivo/thread.h"
#include "kivo/timespan.h"
#include "kivo/upnp/ssdp/advertisement.h"
#include "kivo/upnp/ssdp/ssdpresponder.h"
#include "kivo/upnp/urn.h"
#include "kivo/util/abstractconfiguration.h"
#include "kivo/util/timer.h"
#include "kivo/uuid.h"

#include <initializer_list>
#include <string>
#include <vector>

namespace Kivo
{
namespace Samples
{

// The settings a sample device cannot describe itself without.
inline std::vector<std::string> deviceDescriptionSettings()
{
    return {"upnp.device.uuid",
            "upnp.device.friendlyName",
            "upnp.device.manufacturer",
            "upnp.device.manufacturerURL",
            "upnp.device.modelDescription",
            "upnp.device.modelName"};
}

// Checked before a device program opens anything, so that it stops with the
// reason instead of answering its description with an error later: throws
// Kivo::NotFoundException naming the first of keys that is missing and the
// configuration files that were read (files, in the order read).
inline void requireSettings(const Kivo::Util::AbstractConfiguration& config,
                            const std::vector<std::string>& keys, const std::vector<std::string>& files)
{
    for (const std::string& key : keys)
    {
        if (config.hasProperty(key))
            continue;
        std::string readFrom;
        for (const std::string& file : files)
            readFrom += (readFrom.empty() ? "" : ", ") + file;
        throw Kivo::NotFoundException("the setting " + key + " is missing from the configuration",
                                      readFrom.empty() ? std::string("no configuration file was found")
                                                       : "read from " + readFrom);
    }
}

// The HTTP server settings of a sample device from its configuration
// ("http.*"), with the samples' defaults.
inline Kivo::Net::HTTPServerParams::Ptr httpServerParams(const Kivo::Util::AbstractConfiguration& config)
{
    Kivo::Net::HTTPServerParams::Ptr pParams = new Kivo::Net::HTTPServerParams;
    pParams->setSoftwareVersion(config.getString("http.softwareVersion", ""));
    pParams->setMaxQueued(config.getInt("http.maxQueued", 4));
    pParams->setMaxThreads(config.getInt("http.maxThreads", 4));
    pParams->setTimeout(Kivo::Timespan(config.getInt("http.timeout", 5), 0));
    pParams->setKeepAlive(config.getBool("http.keepAlive", false));
    pParams->setMaxKeepAliveRequests(config.getInt("http.maxKeepAliveRequests", 10));
    pParams->setKeepAliveTimeout(Kivo::Timespan(config.getInt("http.keepAliveTimeout", 10), 0));
    return pParams;
}

// Announces a root device over SSDP on one interface, from construction
// until stop(): the root device, the device, and each of the given device
// and service types, all at the description's location for lifetime
// seconds; searches for them are answered.
class DeviceAnnouncement
{
public:
    DeviceAnnouncement(Kivo::Util::Timer& timer, const Kivo::Net::NetworkInterface& networkInterface,
                       const Kivo::UUID& uuid, const std::string& location, int lifetime,
                       std::initializer_list<const char*> types)
        : _interface(networkInterface), _socket(openSocket(networkInterface)), _responder(timer, _socket)
    {
        using Kivo::UPnP::SSDP::Advertisement;
        _responder.publish(new Advertisement(Advertisement::AD_ROOT_DEVICE, uuid, location, lifetime));
        _responder.publish(new Advertisement(Advertisement::AD_DEVICE, uuid, location, lifetime));
        for (const char* type : types)
            _responder.publish(new Advertisement(uuid, Kivo::UPnP::URN(type), location, lifetime));
        _socket.joinGroup(_responder.groupAddress().host(), _interface);
        _responder.start();
    }

    // Says goodbye, gives the last messages half a second to leave, and
    // leaves the multicast group.
    void stop()
    {
        _responder.stop();
        Kivo::Thread::sleep(500);
        _socket.leaveGroup(_responder.groupAddress().host(), _interface);
    }

    DeviceAnnouncement(const DeviceAnnouncement&) = delete;
    DeviceAnnouncement& operator=(const DeviceAnnouncement&) = delete;

private:
    static Kivo::Net::MulticastSocket openSocket(const Kivo::Net::NetworkInterface& networkInterface)
    {
        // Address reuse on: control points on the same host share port
        // 1900, as every SSDP stack does.
        Kivo::Net::MulticastSocket socket(
            Kivo::Net::SocketAddress(Kivo::Net::IPAddress(), Kivo::UPnP::SSDP::SSDPResponder::MULTICAST_PORT),
            true);
        socket.setLoopback(true);
        socket.setTimeToLive(4);
        socket.setInterface(networkInterface);
        return socket;
    }

    const Kivo::Net::NetworkInterface _interface;
    Kivo::Net::MulticastSocket _socket;
    Kivo::UPnP::SSDP::SSDPResponder _responder;
};

} // namespace Samples
} // namespace Kivo

#endif
