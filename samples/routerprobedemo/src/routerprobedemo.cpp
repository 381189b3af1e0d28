/*
 * Finds an Internet gateway on the local network, subscribes to its connection service's events
 * and forwards port mapping calls to it. SSDP searches bring advertisements to
 * onAdvertisementSeen(), which queues a fetch of the device description; findServices() then turns
 * a matching service into a proxy, subscribes to it and signals _ready. The public calls go
 * through withService(), which throws until such a proxy exists. Event notifications come in over
 * a small HTTP server, are logged and are raised again as this class's own events. _mutex guards
 * the two proxies between advertisements and fetches, and stop() ends the fetches before it
 * touches them.
 */
#include "routerprobedemo.h"

#include "kivo/samples/descriptionfetch.h"

#include "kivo/delegate.h"
#include "kivo/drovik/orb.h"
#include "kivo/drovik/proxy.h"
#include "kivo/format.h"
#include "kivo/net/httpclientsession.h"
#include "kivo/net/httprequest.h"
#include "kivo/net/httpresponse.h"
#include "kivo/net/httpserverrequest.h"
#include "kivo/net/serversocket.h"
#include "kivo/timestamp.h"
#include "kivo/upnp/gena/requesthandler.h"
#include "kivo/upnp/soap/transport.h"
#include "kivo/upnp/soap/transportfactory.h"
#include "kivo/upnp/upnpexception.h"
#include "kivo/uri.h"
#include "rudov/routerdevice/wanipconnectionclient.h"
#include "rudov/routerdevice/wanpppconnectionclient.h"

#include <optional>

using RUdOV::RouterDevice::WANIPConnectionClientHelper;
using RUdOV::RouterDevice::WANPPPConnectionClientHelper;

namespace
{

// These are compared as whole strings, version included, so a device or service that announces
// itself with ":2" is not matched.
const std::string WAN_CONNECTION_DEVICE = "urn:schemas-upnp-org:device:WANConnectionDevice:1";
const std::string WAN_IP_CONNECTION = "urn:schemas-upnp-org:service:WANIPConnection:1";
const std::string WAN_PPP_CONNECTION = "urn:schemas-upnp-org:service:WANPPPConnection:1";
const std::string CONTROL_PROTOCOL = "upnp-control";

// Sends one search each time the timer runs it. It keeps only a reference, so the responder has to
// outlive every scheduled task.
class SearchTask : public Kivo::Util::TimerTask
{
public:
    explicit SearchTask(Kivo::UPnP::SSDP::SSDPResponder& ssdp) : _ssdp(ssdp) {}
    void run() override { _ssdp.search(WAN_CONNECTION_DEVICE); }

private:
    Kivo::UPnP::SSDP::SSDPResponder& _ssdp;
};

// Event notifications go to the GENA listener; nothing else is served.
class GENARequestHandlerFactory : public Kivo::Net::HTTPRequestHandlerFactory
{
public:
    explicit GENARequestHandlerFactory(Kivo::UPnP::GENA::Listener& listener)
        : _listener(listener), _logger(Kivo::Logger::get("GENARequestHandlerFactory"))
    {
    }

    Kivo::Net::HTTPRequestHandler* createRequestHandler(const Kivo::Net::HTTPServerRequest& request) override
    {
        // The check spares building the text when the level is off. Method and URI come from the
        // peer and so pass through peerTextForLog() first.
        if (_logger.information())
            _logger.information(peerTextForLog(request.getMethod() + " " + request.getURI()) + " (" +
                                request.clientAddress().toString() + ")");
        if (request.getMethod() == "NOTIFY")
            return new Kivo::UPnP::GENA::RequestHandler(_listener);
        return nullptr;
    }

private:
    Kivo::UPnP::GENA::Listener& _listener;
    Kivo::Logger& _logger;
};

// Whether a gateway's answer says the index lies past the last entry.
bool pastLastEntry(const Kivo::UPnP::UPnPException& exc)
{
    // 713 SpecifiedArrayIndexInvalid, 714 NoSuchEntryInArray, 601 from
    // gateways that treat the index as out of range.
    return exc.code() == 713 || exc.code() == 714 || exc.code() == 601;
}

} // namespace

// Shared by all instances, because the SOAP transport factory is registered once for the whole
// process.
Kivo::AtomicCounter RouterProbeDemo::_instanceCount;

// The interface is looked up before the other constructor's body runs, so if none is found nothing
// has been registered yet that would need undoing.
RouterProbeDemo::RouterProbeDemo() : RouterProbeDemo(findActiveInterface()) {}

RouterProbeDemo::RouterProbeDemo(const Kivo::Net::NetworkInterface& interface)
    : _interface(interface), _fetches([this](const Kivo::UPnP::SSDP::Advertisement& advertisement,
                                             const std::atomic<bool>& cancelled)
                                      { fetchDeviceDescription(advertisement, cancelled); }),
      _logger(Kivo::Logger::get("RouterProbeDemo"))
{
    // Registration comes before start(), since a proxy may be created as soon as the first
    // advertisement is answered.
    registerTransportFactory();
    try
    {
        start();
    }
    catch (...)
    {
        // The destructor does not run for an object whose constructor throws, so the count has to
        // be taken back here.
        unregisterTransportFactory();
        throw;
    }
}

// An exception leaving a destructor would end the program, so errors from stop() are only logged.
// The factory is released last because stop() still talks to the gateway through the proxies.
RouterProbeDemo::~RouterProbeDemo()
{
    try
    {
        stop();
    }
    catch (const Kivo::Exception& exc)
    {
        _logger.warning("Error while stopping: " + exc.displayText());
    }
    catch (const std::exception& exc)
    {
        _logger.warning(std::string("Error while stopping: ") + exc.what());
    }
    unregisterTransportFactory();
}

// Takes the first interface in list order that has a real IPv4 address other than loopback. The
// kind of link is not checked, and with no match it throws instead of returning an empty
// interface.
Kivo::Net::NetworkInterface RouterProbeDemo::findActiveInterface()
{
    for (const auto& candidate : Kivo::Net::NetworkInterface::list())
    {
        if (!candidate.address().isWildcard() && !candidate.address().isLoopback() &&
            candidate.supportsIPv4())
            return candidate;
    }
    throw Kivo::IOException("No configured Ethernet interface found");
}

void RouterProbeDemo::registerTransportFactory()
{
    // With two instances the count goes 1, 2 and back 1, 0: the first one registers the factory
    // and the last one to go removes it.
    if (++_instanceCount == 1)
        Kivo::UPnP::SOAP::TransportFactory::registerFactory(false);
}

void RouterProbeDemo::unregisterTransportFactory()
{
    if (--_instanceCount == 0)
        Kivo::UPnP::SOAP::TransportFactory::unregisterFactory();
}

// The order matters: handlers are attached and the event server runs before the responder starts,
// because from then on an advertisement can lead to a subscription that needs _pListener.
void RouterProbeDemo::start()
{
    _logger.information(Kivo::format("Starting RouterProbeDemo on multicast network interface %s (%s).",
                                     _interface.name(), _interface.address().toString()));
    // 1900 is the SSDP port. The socket is bound to no particular address; setInterface() and
    // joinGroup() tie sending and receiving to the chosen interface.
    _socket = Kivo::Net::MulticastSocket(Kivo::Net::SocketAddress(Kivo::Net::IPAddress(), 1900), true);
    _socket.setTimeToLive(4);
    _socket.setInterface(_interface);
    _pSSDPResponder = new Kivo::UPnP::SSDP::SSDPResponder(_timer, _socket);
    _pSSDPResponder->advertisementSeen +=
        Kivo::Delegate<RouterProbeDemo, Kivo::UPnP::SSDP::Advertisement::Ptr, false>(
            this, &RouterProbeDemo::onAdvertisementSeen);
    _socket.joinGroup(_pSSDPResponder->groupAddress().host(), _interface);

    // Port 0 lets the system pick a free port. The real one is read back from the socket below, so
    // that the listener is given an end point at which notifications can arrive.
    Kivo::Net::ServerSocket serverSocket(Kivo::Net::SocketAddress(_interface.address(), 0), 64);
    const Kivo::Net::SocketAddress endPoint(_interface.address(), serverSocket.address().port());
    _pListener = new Kivo::UPnP::GENA::Listener(endPoint.toString(), _timer);
    // The factory keeps a reference to the listener, which must therefore exist first and stay
    // until the server has stopped.
    _pHTTPServer = new Kivo::Net::HTTPServer(new GENARequestHandlerFactory(*_pListener), serverSocket,
                                             new Kivo::Net::HTTPServerParams);
    _pHTTPServer->start();
    _listenerId = Kivo::Drovik::ORB::instance().registerListener(_pListener);
    _pSSDPResponder->start();

    Kivo::Timestamp now;
    // SSDP runs over UDP, where a search or its answer can get lost, so it is sent three times at
    // rising offsets. Repeated answers do no harm: findServices() fills each proxy only once.
    _timer.schedule(new SearchTask(*_pSSDPResponder), now);
    _timer.schedule(new SearchTask(*_pSSDPResponder), now + 100000);
    _timer.schedule(new SearchTask(*_pSSDPResponder), now + 200000);
}

// Takes things down roughly in reverse of start(). The null and empty checks let it skip whatever
// was not set up.
void RouterProbeDemo::stop()
{
    // No fetch may set a proxy while they are let go.
    _fetches.stop();
    // Done while the HTTP server and the listener are still there, as the listener is needed to
    // switch the events off.
    unsubscribe(_pWANIPConnection);
    unsubscribe(_pWANPPPConnection);
    if (_pHTTPServer)
    {
        _pHTTPServer->stop();
        _pHTTPServer = nullptr;
    }
    if (_pSSDPResponder)
    {
        _pSSDPResponder->stop();
        _socket.leaveGroup(_pSSDPResponder->groupAddress().host(), _interface);
        _pSSDPResponder->advertisementSeen -=
            Kivo::Delegate<RouterProbeDemo, Kivo::UPnP::SSDP::Advertisement::Ptr, false>(
                this, &RouterProbeDemo::onAdvertisementSeen);
        // Its tasks on the timer go before it does.
        _timer.cancel(true);
        _pSSDPResponder = nullptr;
    }
    // The id is empty if start() did not get as far as registering the listener.
    if (!_listenerId.empty())
        Kivo::Drovik::ORB::instance().unregisterListener(_listenerId, true);
    // Also covers the case where there was no responder and the block above was skipped. The GENA
    // listener was given this timer too.
    _timer.cancel(true);
}

// Returns false if no connection service was found within the given time.
bool RouterProbeDemo::waitReady(long milliseconds)
{
    return _ready.tryWait(milliseconds);
}

// A poll, not a pure getter: it may block for up to a millisecond.
bool RouterProbeDemo::ready()
{
    return waitReady(1);
}

// Passes on only advertisements by device type with exactly the wanted type. A device also
// announces itself by other names, which would lead to the same description.
void RouterProbeDemo::onAdvertisementSeen(Kivo::UPnP::SSDP::Advertisement::Ptr& pAdvertisement)
{
    if (pAdvertisement->type() != Kivo::UPnP::SSDP::Advertisement::AD_DEVICE_TYPE ||
        pAdvertisement->notificationType().toString() != WAN_CONNECTION_DEVICE)
        return;
    const std::string location = pAdvertisement->location();
    _logger.information(Kivo::format("Found WANConnectionDevice device at %s.", peerTextForLog(location)));
    // findServices() sets the proxies under the same lock. Once either is set no further fetch is
    // queued, though fetches queued earlier still run.
    Kivo::FastMutex::ScopedLock lock(_mutex);
    if (!_pWANIPConnection && !_pWANPPPConnection)
        _fetches.add(pAdvertisement);
}

// Reads the description without holding _mutex, so a slow gateway does not hold up
// onAdvertisementSeen(). The lock is taken only to evaluate the result.
void RouterProbeDemo::fetchDeviceDescription(const Kivo::UPnP::SSDP::Advertisement& advertisement,
                                             const std::atomic<bool>& cancelled)
{
    _logger.information("Retrieving device description from " + peerTextForLog(advertisement.location()) +
                        ".");
    // A gateway whose description cannot be had is left aside; another may
    // still answer.
    std::optional<Kivo::Samples::DeviceDescription> description;
    try
    {
        // The flag is handed on so that a fetch under way can be broken off when stop() ends the
        // fetches.
        description.emplace(Kivo::Samples::fetchDescription(advertisement, &cancelled));
    }
    catch (const Kivo::Exception& exc)
    {
        // Ended because the program ends: nothing went wrong.
        if (cancelled)
            return;
        _logger.error("Cannot read the device description: " + peerTextForLog(exc.displayText()));
        return;
    }
    catch (const std::exception& exc)
    {
        _logger.error(std::string("Cannot read the device description: ") + exc.what());
        return;
    }
    // Refusals are not fatal: they are logged, and the services the description does offer are
    // still searched.
    for (const std::string& refusal : description->refusals())
        _logger.warning(refusal);
    Kivo::FastMutex::ScopedLock lock(_mutex);
    findServices(*description);
}

// The caller must hold _mutex. The first service of each type wins; one description may fill both
// proxies, in which case withService() prefers the IP connection.
void RouterProbeDemo::findServices(const Kivo::Samples::DeviceDescription& description)
{
    for (const Kivo::Samples::DescribedService& service : description.services())
    {
        _logger.information(Kivo::format("Found service: %s.", peerTextForLog(service.serviceType)));
        if (service.serviceType == WAN_IP_CONNECTION && !_pWANIPConnection)
        {
            _pWANIPConnection =
                WANIPConnectionClientHelper::find(service.controlURI.toString(), CONTROL_PROTOCOL);
            subscribe(*_pWANIPConnection, service.eventURI);
            // Set after subscribe(), which logs a failed subscription instead of throwing it, so a
            // gateway without working events still counts as ready for calls.
            _ready.set();
        }
        else if (service.serviceType == WAN_PPP_CONNECTION && !_pWANPPPConnection)
        {
            _pWANPPPConnection =
                WANPPPConnectionClientHelper::find(service.controlURI.toString(), CONTROL_PROTOCOL);
            subscribe(*_pWANPPPConnection, service.eventURI);
            _ready.set();
        }
    }
}

// A template because the same steps apply to two client classes. The casts are to references, so a
// service of another kind would throw std::bad_cast.
template <class Service> void RouterProbeDemo::subscribe(Service& service, const Kivo::URI& eventURI)
{
    auto& proxy = dynamic_cast<Kivo::Drovik::Proxy&>(service);
    proxy.drovik__setEventURI(eventURI);
    // Chunked bodies came with HTTP/1.1; a peer that speaks only HTTP/1.0 cannot read them.
    dynamic_cast<Kivo::UPnP::SOAP::Transport&>(proxy.drovik__transport()).setChunkedTransferEncoding(false);
    // The handlers are attached before events are enabled, because GENA sends the current values
    // in a first notification right after the subscription.
    service.connectionStatusChanged += Kivo::Delegate<RouterProbeDemo, const std::string, false>(
        this, &RouterProbeDemo::onConnectionStatusChanged);
    service.externalIPAddressChanged += Kivo::Delegate<RouterProbeDemo, const std::string, false>(
        this, &RouterProbeDemo::onExternalIPAddressChanged);
    service.portMappingNumberOfEntriesChanged += Kivo::Delegate<RouterProbeDemo, const Kivo::UInt16, false>(
        this, &RouterProbeDemo::onPortMappingNumberOfEntriesChanged);
    try
    {
        service.drovik__enableEvents(_pListener, true);
    }
    catch (const Kivo::Exception& exc)
    {
        // The proxy stays in use for calls; only the change events will be missing.
        _logger.warning("Cannot subscribe to events: " + peerTextForLog(exc.displayText()));
    }
}

// Mirrors subscribe(): the delegates built here must name the same object and methods as there in
// order to match the ones to remove. A service that was never found is skipped.
template <class Service> void RouterProbeDemo::unsubscribe(Kivo::AutoPtr<Service>& pService)
{
    if (!pService)
        return;
    pService->drovik__enableEvents(_pListener, false);
    pService->connectionStatusChanged -= Kivo::Delegate<RouterProbeDemo, const std::string, false>(
        this, &RouterProbeDemo::onConnectionStatusChanged);
    pService->externalIPAddressChanged -= Kivo::Delegate<RouterProbeDemo, const std::string, false>(
        this, &RouterProbeDemo::onExternalIPAddressChanged);
    pService->portMappingNumberOfEntriesChanged -= Kivo::Delegate<RouterProbeDemo, const Kivo::UInt16, false>(
        this, &RouterProbeDemo::onPortMappingNumberOfEntriesChanged);
}

void RouterProbeDemo::onConnectionStatusChanged(const std::string& value)
{
    _logger.information("Connection status changed: " + peerTextForLog(value));
    // Subscribers get the value as the gateway sent it; only the log text goes through
    // peerTextForLog().
    connectionStatusChanged(this, value);
}

void RouterProbeDemo::onExternalIPAddressChanged(const std::string& value)
{
    _logger.information("External IP address changed: " + peerTextForLog(value));
    externalIPAddressChanged(this, value);
}

void RouterProbeDemo::onPortMappingNumberOfEntriesChanged(const Kivo::UInt16& value)
{
    _logger.information(Kivo::format("Port mapping number of entries changed: %hu", value));
    portMappingNumberOfEntriesChanged(this, value);
}

// Runs the operation on whichever proxy is set. It is compiled for both client classes, so an
// operation must fit both and return the same type for each. As the return type is deduced, this
// definition has to stand before the methods that use it.
template <class Operation> auto RouterProbeDemo::withService(Operation operation)
{
    if (_pWANIPConnection)
        return operation(*_pWANIPConnection);
    if (_pWANPPPConnection)
        return operation(*_pWANPPPConnection);
    throw Kivo::IllegalStateException("RouterProbeDemo not ready");
}

// Turns the client's output parameter into a return value. Errors from the call pass through to
// the caller.
std::string RouterProbeDemo::getExternalIPAddress()
{
    return withService(
        [](auto& service)
        {
            std::string address;
            service.getExternalIPAddress(address);
            return address;
        });
}

void RouterProbeDemo::addPortMapping(const PortMapping& pm)
{
    withService(
        [&](auto& service)
        {
            service.addPortMapping(pm.remoteHost, pm.externalPort, pm.protocol, pm.internalPort,
                                   pm.internalClient, pm.enabled, pm.description, pm.leaseDuration);
        });
}

void RouterProbeDemo::deletePortMapping(const std::string& remoteHost, Kivo::UInt16 externalPort,
                                        const std::string& protocol)
{
    withService([&](auto& service) { service.deletePortMapping(remoteHost, externalPort, protocol); });
}

// Fills all fields of pm from the entry at the zero-based index. An index past the end shows up as
// an exception, which listPortMappings() relies on.
void RouterProbeDemo::getGenericPortMappingEntry(Kivo::UInt16 index, PortMapping& pm)
{
    withService(
        [&](auto& service)
        {
            service.getGenericPortMappingEntry(index, pm.remoteHost, pm.externalPort, pm.protocol,
                                               pm.internalPort, pm.internalClient, pm.enabled, pm.description,
                                               pm.leaseDuration);
        });
}

// Appends without clearing the vector first. With three entries, indexes 0 to 2 are added, index 3
// fails with 713, for instance, and the loop returns. MAX_LIST_ENTRIES ends the loop for a gateway
// that never reports an end.
void RouterProbeDemo::listPortMappings(std::vector<PortMapping>& mappings)
{
    for (Kivo::UInt16 index = 0; index < MAX_LIST_ENTRIES; ++index)
    {
        // A new object for each entry, so nothing from the previous one can remain in it.
        PortMapping pm;
        try
        {
            getGenericPortMappingEntry(index, pm);
        }
        catch (const Kivo::UPnP::UPnPException& exc)
        {
            if (pastLastEntry(exc))
                return;
            // Any other error reaches the caller, with the entries read so far left in the vector.
            throw;
        }
        mappings.push_back(pm);
    }
}
