#ifndef KIVO_SAMPLES_DEVICEHOSTING_H
#define KIVO_SAMPLES_DEVICEHOSTING_H

#include "kivo/autoptr.h"
#include "kivo/exception.h"
#include "kivo/logger.h"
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
#include "kivo/uri.h"
#include "kivo/util/abstractconfiguration.h"
#include "kivo/util/timer.h"
#include "kivo/util/timertask.h"
#include "kivo/uuid.h"

#include <initializer_list>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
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
// seconds; searches for them are answered. The interface's address is
// looked at every ADDRESS_CHECK_INTERVAL_MS on the timer: when it has
// changed (a new lease, another network), the advertisements at the old
// location are withdrawn with byebye messages and announced anew at the
// location with the new address, so that control points do not go on
// looking for the device where no host is.
class DeviceAnnouncement
{
public:
    static const long ADDRESS_CHECK_INTERVAL_MS = 1000;

    // location is an absolute URL whose host is the interface's address.
    DeviceAnnouncement(Kivo::Util::Timer& timer, const Kivo::Net::NetworkInterface& networkInterface,
                       const Kivo::UUID& uuid, const std::string& location, int lifetime,
                       std::initializer_list<const char*> types)
        : _interface(networkInterface), _socket(openSocket(networkInterface)), _responder(timer, _socket),
          _uuid(uuid), _location(location), _lifetime(lifetime), _types(types.begin(), types.end()),
          _pWatch(std::make_shared<Watch>()), _logger(Kivo::Logger::get("DeviceAnnouncement"))
    {
        publishAll();
        _socket.joinGroup(_responder.groupAddress().host(), _interface);
        _responder.start();
        _pWatch->pAnnouncement = this;
        _pAddressCheck = new AddressCheck(_pWatch);
        timer.schedule(_pAddressCheck, ADDRESS_CHECK_INTERVAL_MS, ADDRESS_CHECK_INTERVAL_MS);
    }

    ~DeviceAnnouncement() { endWatch(); }

    // Says goodbye, gives the last messages half a second to leave, and
    // leaves the multicast group.
    void stop()
    {
        endWatch();
        _responder.stop();
        Kivo::Thread::sleep(500);
        _socket.leaveGroup(_responder.groupAddress().host(), _interface);
    }

    DeviceAnnouncement(const DeviceAnnouncement&) = delete;
    DeviceAnnouncement& operator=(const DeviceAnnouncement&) = delete;

private:
    // What the address check shares with the announcement: it may still be
    // taken off the timer's queue after the announcement has gone, and
    // then finds no announcement.
    struct Watch
    {
        std::mutex mutex;
        DeviceAnnouncement* pAnnouncement = nullptr;
    };

    class AddressCheck : public Kivo::Util::TimerTask
    {
    public:
        explicit AddressCheck(std::shared_ptr<Watch> pWatch) : _pWatch(std::move(pWatch)) {}

        void run() override
        {
            std::lock_guard<std::mutex> lock(_pWatch->mutex);
            if (_pWatch->pAnnouncement)
                _pWatch->pAnnouncement->checkAddress();
        }

    private:
        const std::shared_ptr<Watch> _pWatch;
    };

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

    void publishAll()
    {
        using Kivo::UPnP::SSDP::Advertisement;
        const std::string location = _location.toString();
        std::vector<Advertisement::Ptr> advertisements{
            new Advertisement(Advertisement::AD_ROOT_DEVICE, _uuid, location, _lifetime),
            new Advertisement(Advertisement::AD_DEVICE, _uuid, location, _lifetime)};
        for (const std::string& type : _types)
            advertisements.push_back(new Advertisement(_uuid, Kivo::UPnP::URN(type), location, _lifetime));
        _usns.clear();
        for (const Advertisement::Ptr& pAdvertisement : advertisements)
        {
            _usns.push_back(pAdvertisement->uniqueServiceName().toString());
            _responder.publish(pAdvertisement);
        }
    }

    // On the timer, under the watch's mutex.
    void checkAddress()
    {
        Kivo::Net::IPAddress address;
        try
        {
            address = Kivo::Net::NetworkInterface::forName(_interface.name(), false).address();
        }
        catch (const Kivo::Exception&)
        {
            // The interface is gone for now; what it comes back with counts.
            return;
        }
        // Without an address there is nowhere better to point at.
        if (address.isWildcard() || address.toString() == _location.getHost())
            return;
        const std::string old = _location.toString();
        for (const std::string& usn : _usns)
            _responder.revoke(usn);
        _location.setHost(address.toString());
        _socket.setInterface(Kivo::Net::NetworkInterface::forName(_interface.name(), false));
        publishAll();
        _logger.information("The address of " + _interface.name() + " is now " + address.toString() +
                            ": the device, announced at " + old + " before, is announced at " +
                            _location.toString() + ".");
    }

    void endWatch()
    {
        if (_pAddressCheck)
            _pAddressCheck->cancel();
        std::lock_guard<std::mutex> lock(_pWatch->mutex);
        _pWatch->pAnnouncement = nullptr;
    }

    const Kivo::Net::NetworkInterface _interface;
    Kivo::Net::MulticastSocket _socket;
    Kivo::UPnP::SSDP::SSDPResponder _responder;
    const Kivo::UUID _uuid;
    Kivo::URI _location;
    const int _lifetime;
    const std::vector<std::string> _types;
    // The unique service names of what is published.
    std::vector<std::string> _usns;
    const std::shared_ptr<Watch> _pWatch;
    Kivo::AutoPtr<AddressCheck> _pAddressCheck;
    Kivo::Logger& _logger;
};

} // namespace Samples
} // namespace Kivo

#endif
