/*
 * Finds a dimmable light on the local network and drives its switch and dimmer from single keys.
 * Advertisements heard by the SSDP responder queue description fetches, and each fetch fills
 * whichever of the two proxy pointers is still null and signals the matching event. The main
 * thread polls those events, then subscribes, reads the status and runs the key loop, while change
 * notifications come in through a small HTTP server. The mutex guards the proxy pointers until
 * both are found; after that they stay as they are and the main thread uses them without it.
 */
#include "lampremotedemo.h"

#include "lightservices/activeinterface.h"

#include "kivo/deadline.h"
#include "kivo/delegate.h"
#include "kivo/drovik/orb.h"
#include "kivo/format.h"
#include "kivo/net/httpclientsession.h"
#include "kivo/net/httprequest.h"
#include "kivo/net/httprequesthandlerfactory.h"
#include "kivo/net/httpresponse.h"
#include "kivo/net/httpserver.h"
#include "kivo/net/httpserverparams.h"
#include "kivo/net/httpserverrequest.h"
#include "kivo/net/multicastsocket.h"
#include "kivo/net/serversocket.h"
#include "kivo/net/socketaddress.h"
#include "kivo/samples/descriptionfetch.h"
#include "kivo/samples/devicedescription.h"
#include "kivo/samples/escape.h"
#include "kivo/samples/programhelp.h"
#include "kivo/timestamp.h"
#include "kivo/upnp/gena/listener.h"
#include "kivo/upnp/gena/requesthandler.h"
#include "kivo/upnp/soap/transportfactory.h"
#include "kivo/upnp/ssdp/ssdpresponder.h"
#include "kivo/uri.h"
#include "kivo/util/optioncallback.h"
#include "kivo/util/optionset.h"
#include "rudov/lampdevice/dimmingclient.h"
#include "rudov/lampdevice/switchpowerclient.h"

#include <chrono>
#include <functional>
#include <iostream>
#include <optional>

#include <unistd.h>

namespace
{

const std::string DEVICE_TYPE("urn:schemas-upnp-org:device:DimmableLight:1");
const std::string SWITCH_POWER_TYPE("urn:schemas-upnp-org:service:SwitchPower:1");
const std::string DIMMING_TYPE("urn:schemas-upnp-org:service:Dimming:1");
// UPnP control URLs are opaque: the proxy is found by the protocol, never
// by the shape of the URL.
const std::string CONTROL_PROTOCOL("upnp-control");

// Event notifications to the controller's eventing listener; nothing else.
class RequestHandlerFactory : public Kivo::Net::HTTPRequestHandlerFactory
{
public:
    // The listener is kept by reference, so it must outlive the factory; main declares it before
    // the server that holds the factory.
    explicit RequestHandlerFactory(Kivo::UPnP::GENA::Listener& listener)
        : _listener(listener), _logger(Kivo::Logger::get("RequestHandlerFactory"))
    {
    }
    Kivo::Net::HTTPRequestHandler* createRequestHandler(const Kivo::Net::HTTPServerRequest& request) override
    {
        // Each event is told as the change it brings; the request itself is
        // only worth a line when debugging.
        if (_logger.debug())
            _logger.debug(request.getMethod() + " " + request.getURI() + " (" +
                          request.clientAddress().toString() + ")");
        if (request.getMethod() == "NOTIFY")
            return new Kivo::UPnP::GENA::RequestHandler(_listener);
        // Other methods get no handler.
        return nullptr;
    }

private:
    Kivo::UPnP::GENA::Listener& _listener;
    Kivo::Logger& _logger;
};

// The proxy for a control URL, reading its events from the event URL.
template <class Helper, class Proxy, class Interface>
void connect(Kivo::AutoPtr<Interface>& pInterface, Kivo::Event& found,
             const Kivo::Samples::DescribedService& service, Kivo::Logger& logger)
{
    // The local pointer holds the proxy until it is known to be usable, so a failed cast leaves
    // pInterface null and a later description can still fill it.
    Kivo::AutoPtr<Interface> pFound = Helper::find(service.controlURI.toString(), CONTROL_PROTOCOL);
    Proxy* pProxy = dynamic_cast<Proxy*>(pFound.get());
    if (!pProxy)
    {
        // The URL comes from the network, so it passes through peerTextForLog before it reaches
        // the log.
        logger.error("The service at " + Kivo::peerTextForLog(service.controlURI.toString()) +
                     " cannot be used.");
        return;
    }
    // The order matters: the event URI is set before the proxy is published, and the pointer is
    // stored before the event is signalled, because the main thread uses the pointer without the
    // lock once it has seen the event.
    pProxy->drovik__setEventURI(service.eventURI);
    pInterface = pFound;
    found.set();
}

} // namespace

// The help text names this limit as a fixed "20 seconds", so the two must be changed together.
const long LampRemoteDemo::FIND_TIMEOUT_MS = 20000;
const long LampRemoteDemo::SEARCH_INTERVAL_MS = 3000;

LampRemoteDemo::LampRemoteDemo()
    : _fetches(
          [this](const Kivo::UPnP::SSDP::Advertisement& advertisement, const std::atomic<bool>& cancelled)
          { fetchDeviceDescription(advertisement, cancelled); })
{
}

LampRemoteDemo::~LampRemoteDemo()
{
    // Ended here and not left to the members' destructors: a fetch uses the mutex, the events and
    // the proxy pointers, which are declared after _fetches and so are destroyed before it. This
    // also covers runs that never reach the shutdown in main, such as a request for help.
    _fetches.stop();
    _timer.cancel(true);
}

void LampRemoteDemo::onAdvertisementSeen(const void*, Kivo::UPnP::SSDP::Advertisement::Ptr& pAdvertisement)
{
    // Other kinds of advertisement, and devices of other types, are dropped before anything is
    // logged or fetched.
    if (pAdvertisement->type() != Kivo::UPnP::SSDP::Advertisement::AD_DEVICE_TYPE ||
        !(pAdvertisement->notificationType() == DEVICE_TYPE))
        return;
    logger().information(
        Kivo::format("Found DimmableLight device at %s.", Kivo::peerTextForLog(pAdvertisement->location())));
    Kivo::FastMutex::ScopedLock lock(_mutex);
    // Once both proxies exist, further lights are still logged but no longer fetched. The lock is
    // needed because a fetch may be setting these pointers at the same moment.
    if (_pSwitchPower.isNull() || _pDimming.isNull())
        _fetches.add(pAdvertisement);
}

void LampRemoteDemo::fetchDeviceDescription(const Kivo::UPnP::SSDP::Advertisement& advertisement,
                                            const std::atomic<bool>& cancelled)
{
    // The lock is not taken until the description is in, so a slow device does not hold up
    // onAdvertisementSeen.
    logger().information("Retrieving device description...");
    // A light whose description cannot be had is left aside; another may
    // still answer.
    std::optional<Kivo::Samples::DeviceDescription> description;
    try
    {
        // The cancelled flag goes along so that stopping the queue can end a read that is still
        // waiting for its answer.
        description.emplace(Kivo::Samples::fetchDescription(advertisement, &cancelled));
    }
    catch (const Kivo::Exception& exc)
    {
        // Ended because the program ends: nothing went wrong.
        if (cancelled)
            return;
        logger().error("Cannot read the device description: " + Kivo::peerTextForLog(exc.displayText()));
        return;
    }
    catch (const std::exception& exc)
    {
        logger().error(std::string("Cannot read the device description: ") + exc.what());
        return;
    }
    // A refusal is only a warning: the services the description still offers are tried below.
    for (const std::string& refusal : description->refusals())
        logger().warning(refusal);

    // Held across the null checks and the connects, so that no other thread can fill a pointer
    // between the two.
    Kivo::FastMutex::ScopedLock lock(_mutex);
    // Only the root device's own services count.
    for (const Kivo::Samples::DescribedService& service : description->services())
    {
        if (service.embedded)
            continue;
        logger().information(Kivo::format("Found: %s.", Kivo::peerTextForLog(service.serviceType)));
        // The first match wins: a second SwitchPower service is logged as found but does not
        // replace the proxy. If a description offers SwitchPower alone, _pDimming stays null and
        // later advertisements are still fetched for it.
        if (service.serviceType == SWITCH_POWER_TYPE && _pSwitchPower.isNull())
        {
            connect<RUdOV::LampDevice::SwitchPowerClientHelper, RUdOV::LampDevice::SwitchPowerProxy>(
                _pSwitchPower, _switchPowerFound, service, logger());
        }
        else if (service.serviceType == DIMMING_TYPE && _pDimming.isNull())
        {
            connect<RUdOV::LampDevice::DimmingClientHelper, RUdOV::LampDevice::DimmingProxy>(
                _pDimming, _dimmingFound, service, logger());
        }
    }
}

void LampRemoteDemo::onStatusChanged(const void*, const bool& status)
{
    logger().information(Kivo::format("Status changed to %s.", std::string(status ? "ON" : "OFF")));
}

void LampRemoteDemo::onLoadLevelChanged(const void*, const Kivo::UInt8& level)
{
    // The one-byte level is widened to match %u and is written as a number.
    logger().information(Kivo::format("Load level changed to %u.", static_cast<unsigned>(level)));
}

// Both proxies must be set, which main ensures by waiting for them first. Exceptions from the
// remote calls are left to the caller, whose loop logs them.
bool LampRemoteDemo::command(char key)
{
    switch (key)
    {
    case '0':
        _pSwitchPower->setTarget(false);
        break;
    case '1':
        _pSwitchPower->setTarget(true);
        break;
    case '+':
        _pDimming->stepUp();
        break;
    case '-':
        _pDimming->stepDown();
        break;
    case '>':
        _pDimming->startRampUp();
        break;
    case '<':
        _pDimming->startRampDown();
        break;
    // Only the capital letter quits; 'q' is reported as unknown and the loop goes on.
    case 'Q':
        return false;
    default:
        std::cout << "Unknown command: " << key << std::endl;
    }
    return true;
}

void LampRemoteDemo::defineOptions(Kivo::Util::OptionSet& options)
{
    Kivo::Util::Application::defineOptions(options);
    options.addOption(
        Kivo::Util::Option("help", "h", "Display help information on command line arguments.")
            .required(false)
            .repeatable(false)
            .callback(Kivo::Util::OptionCallback<LampRemoteDemo>(this, &LampRemoteDemo::handleHelp)));
}

void LampRemoteDemo::handleHelp(const std::string&, const std::string&)
{
    // Only a flag is set here, because main still runs after option processing and has to return
    // early itself.
    _helpRequested = true;
    Kivo::Samples::printProgramHelp(options(), programName(),
                                    "A control point for dimmable lights: finds one over SSDP and switches "
                                    "and dims it with one-key commands read from standard input: 0 (off), 1 "
                                    "(on), + and - (dim up and down), > and < (ramp up and down), Q (quit).",
                                    "It gives up after 20 seconds without a light; Ctrl-C (SIGINT) and "
                                    "SIGTERM end it, its event subscriptions first.");
    endOptionProcessing();
}

int LampRemoteDemo::main(const std::vector<std::string>&)
{
    // Nothing has been started yet, so there is nothing to shut down.
    if (_helpRequested)
        return EXIT_OK;
    // Done before the responder starts, since from then on a fetched description can lead to
    // Helper::find.
    Kivo::UPnP::SOAP::TransportFactory::registerFactory(false);
    const Kivo::Net::NetworkInterface interfc = LightServices::findActiveNetworkInterface();
    const Kivo::Net::IPAddress ipAddress = interfc.address();
    logger().information(
        Kivo::format("Using multicast network interface %s (%s).", interfc.name(), ipAddress.toString()));

    // Shared with the other SSDP programs of the host, as every SSDP stack
    // does.
    Kivo::Net::MulticastSocket ssdpSocket(
        Kivo::Net::SocketAddress(Kivo::Net::IPAddress(), Kivo::UPnP::SSDP::SSDPResponder::MULTICAST_PORT),
        true);
    ssdpSocket.setTimeToLive(4);
    ssdpSocket.setInterface(interfc);
    Kivo::UPnP::SSDP::SSDPResponder responder(_timer, ssdpSocket);
    const auto seen = Kivo::Delegate<LampRemoteDemo, Kivo::UPnP::SSDP::Advertisement::Ptr>(
        this, &LampRemoteDemo::onAdvertisementSeen);
    // Attached before the responder starts, so that no early advertisement is missed. The delegate
    // is kept in a variable so that shutdown can remove the same one.
    responder.advertisementSeen += seen;
    ssdpSocket.joinGroup(responder.groupAddress().host(), interfc);
    responder.start();
    // Asks at once instead of waiting for a light to announce itself.
    responder.search(DEVICE_TYPE);

    // Port 0 lets the system choose a free port; the next line reads it back, so that the listener
    // is given the address the server really has.
    Kivo::Net::ServerSocket socket(Kivo::Net::SocketAddress(ipAddress, 0), 64);
    const Kivo::Net::SocketAddress httpAddress(ipAddress, socket.address().port());
    Kivo::AutoPtr<Kivo::UPnP::GENA::Listener> pListener =
        new Kivo::UPnP::GENA::Listener(httpAddress.toString(), _timer);
    Kivo::Net::HTTPServer server(new RequestHandlerFactory(*pListener), socket,
                                 new Kivo::Net::HTTPServerParams);
    server.start();
    Kivo::Drovik::ORB::instance().registerListener(pListener);

    const auto statusChanged =
        Kivo::Delegate<LampRemoteDemo, const bool, true>(this, &LampRemoteDemo::onStatusChanged);
    const auto levelChanged =
        Kivo::Delegate<LampRemoteDemo, const Kivo::UInt8, true>(this, &LampRemoteDemo::onLoadLevelChanged);
    // No fetch runs past it, and no task of the responder, which goes with
    // this function, is left on the timer.
    bool shutDown = false;
    const auto shutdown = [&]
    {
        if (shutDown)
            return;
        // Set before the first step, so a repeated call returns at once, even after a step has
        // thrown.
        shutDown = true;
        // Fetches end first because they create proxies through the broker, which is shut down
        // last.
        _fetches.stop();
        server.stop();
        responder.advertisementSeen -= seen;
        responder.stop();
        ssdpSocket.leaveGroup(responder.groupAddress().host(), interfc);
        _timer.cancel(true);
        Kivo::Drovik::ORB::instance().shutdown();
    };
    // Also when an exception leaves: the server's and the responder's
    // threads end before the objects they run on go.
    struct ShutdownOnExit
    {
        const std::function<void()> shutdown;
        // Locals are destroyed in reverse order, so this runs while the server, the responder and
        // the sockets above still exist. After an explicit shutdown it does nothing. Nothing may
        // be thrown from here, as that would terminate the program.
        ~ShutdownOnExit()
        {
            try
            {
                shutdown();
            }
            catch (...)
            {
                // The exception that is leaving says what went wrong.
            }
        }
    } shutdownOnExit{shutdown};

    logger().information("Waiting for services...");
    // Both events are signalled once each and remembered here; a
    // termination request (Ctrl-C, SIGTERM) ends the wait at once.
    const Kivo::Deadline end =
        Kivo::Deadline::after(Kivo::Timespan(FIND_TIMEOUT_MS * Kivo::Timespan::MILLISECONDS));
    Kivo::Deadline nextSearch =
        Kivo::Deadline::after(Kivo::Timespan(SEARCH_INTERVAL_MS * Kivo::Timespan::MILLISECONDS));
    bool switchPowerFound = false;
    bool dimmingFound = false;
    while (!(switchPowerFound && dimmingFound) && !end.hasPassed())
    {
        if (nextSearch.hasPassed())
        {
            responder.search(DEVICE_TYPE);
            // Counted from the previous deadline and not from now, so polling delays do not add
            // up: with no light, searches repeat at about 3, 6, 9, 12, 15 and 18 seconds.
            nextSearch =
                Kivo::Deadline::at(nextSearch.value() + SEARCH_INTERVAL_MS * Kivo::Timespan::MILLISECONDS);
        }
        // This wait also paces the loop, which looks at the events about ten times a second.
        if (_termination.wait(std::chrono::milliseconds(100)))
        {
            logger().information("Stopped while waiting for services.");
            shutdown();
            return EXIT_OK;
        }
        // Once a service is found, the || skips tryWait, so a later time-out cannot turn the flag
        // back to false.
        switchPowerFound = switchPowerFound || _switchPowerFound.tryWait(1);
        dimmingFound = dimmingFound || _dimmingFound.tryWait(1);
    }
    // The flags decide, not the deadline: a light completed in the last pass still counts.
    if (!(switchPowerFound && dimmingFound))
    {
        logger().error(Kivo::format("No dimmable light found within %d seconds.",
                                    static_cast<int>(FIND_TIMEOUT_MS / 1000)));
        shutdown();
        return EXIT_SOFTWARE;
    }

    logger().information("Subscribing for events...");
    // The handler is attached before events are enabled, because a UPnP device sends its current
    // state as soon as a subscription is made.
    _pSwitchPower->statusChanged += statusChanged;
    _pSwitchPower->drovik__enableEvents(pListener, true);
    _pDimming->loadLevelStatusChanged += levelChanged;
    _pDimming->drovik__enableEvents(pListener, true);

    bool status = false;
    // A failure here is not caught as in the key loop: it leaves main, and shutdownOnExit cleans
    // up.
    _pSwitchPower->getStatus(status);
    logger().information(std::string("The light is ") + (status ? "ON" : "OFF") + ".");

    // Typed at a terminal, each command is prompted for; read from a pipe
    // or a file, each is echoed instead, so that the events it brings follow
    // it on lines of their own.
    const bool interactive = ::isatty(STDIN_FILENO) != 0;
    for (;;)
    {
        if (interactive)
            std::cout << "Enter command (0, 1, +, -, >, <, Q): " << std::flush;
        char key = 0;
        // The end of the input ends the program as Q does, and so does a
        // termination request (Ctrl-C, SIGTERM): the subscriptions end
        // below either way.
        if (!_termination.readKey(key))
            break;
        if (!interactive)
            std::cout << "Command: " << key << std::endl;
        // A command that fails is logged and the next key is read, so one failed call does not end
        // the session.
        try
        {
            if (!command(key))
                break;
        }
        catch (const Kivo::Exception& exc)
        {
            logger().error(exc.displayText());
        }
    }
    std::cout << std::endl;

    // The handlers go first, so a notification that arrives during unsubscribing is no longer
    // logged.
    _pSwitchPower->statusChanged -= statusChanged;
    _pDimming->loadLevelStatusChanged -= levelChanged;
    // The subscriptions end while the broker still knows the listener.
    _pSwitchPower->drovik__enableEvents(pListener, false);
    _pDimming->drovik__enableEvents(pListener, false);
    // Called directly so that an exception from a step can still leave main; the guard would
    // swallow it.
    shutdown();
    return EXIT_OK;
}
