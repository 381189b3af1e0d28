/*
 * Wires one simulated light to a UPnP device and runs it until termination. initialize() loads and
 * checks the settings; main() then builds the parts in the order they depend on each other:
 * listeners, HTTP server, services, event wiring and last the announcement that brings clients in.
 * Both services work on the same light object, which the status page reads too. A request for help
 * skips the check and the whole of main()'s work.
 */
#include "lampdemoserverapp.h"

#include "lightservices/activeinterface.h"
#include "lightservices/dimmingimpl.h"
#include "lightservices/switchpowerimpl.h"
#include "requesthandlers.h"

#include "kivo/drovik/orb.h"
#include "kivo/format.h"
#include "kivo/net/httpserver.h"
#include "kivo/net/httpserverparams.h"
#include "kivo/net/serversocket.h"
#include "kivo/samples/devicehosting.h"
#include "kivo/samples/programhelp.h"
#include "kivo/sharedptr.h"
#include "kivo/upnp/gena/listener.h"
#include "kivo/upnp/gena/transportfactory.h"
#include "kivo/upnp/soap/listener.h"
#include "kivo/util/option.h"
#include "kivo/util/optioncallback.h"
#include "kivo/util/optionset.h"
#include "kivo/util/timer.h"
#include "kivo/uuid.h"
#include "rudov/lampdevice/dimmingserver.h"
#include "rudov/lampdevice/switchpowerserver.h"

#include <iostream>

LampDemoServerApp::LampDemoServerApp() : _helpRequested(false) {}

LampDemoServerApp::~LampDemoServerApp() = default;

void LampDemoServerApp::initialize(Kivo::Util::Application& self)
{
    // Loaded ahead of the base class, so that whatever it initializes already finds the settings.
    loadConfiguration();
    Kivo::Util::ServerApplication::initialize(self);
    // Without these the light would start and then answer its description
    // with an error; it stops at once with the reason instead.
    if (!_helpRequested)
    {
        Kivo::Samples::requireSettings(config(), Kivo::Samples::deviceDescriptionSettings(),
                                       configurationFiles());
        // Parsed only to fail early; the object is dropped, and main() parses the same setting
        // again for the announcement.
        const Kivo::UUID malformedOneThrows(config().getString("upnp.device.uuid"));
    }
}

void LampDemoServerApp::uninitialize()
{
    Kivo::Util::ServerApplication::uninitialize();
}

void LampDemoServerApp::defineOptions(Kivo::Util::OptionSet& options)
{
    Kivo::Util::ServerApplication::defineOptions(options);
    options.addOption(
        Kivo::Util::Option("help", "h", "display help information on command line arguments")
            .required(false)
            .repeatable(false)
            .callback(Kivo::Util::OptionCallback<LampDemoServerApp>(this, &LampDemoServerApp::handleHelp)));
}

void LampDemoServerApp::handleHelp(const std::string&, const std::string&)
{
    // The flag makes initialize() skip the settings check and main() return at once, so help can
    // be shown even when the device settings are incomplete.
    _helpRequested = true;
    displayHelp();
    endOptionProcessing();
}

void LampDemoServerApp::displayHelp()
{
    Kivo::Samples::printProgramHelp(options(), programName(),
                                    "A UPnP sample application implementing a DimmableLight device.",
                                    Kivo::Samples::SERVER_TERMINATION_HELP);
}

Kivo::Net::NetworkInterface LampDemoServerApp::findActiveNetworkInterface()
{
    return LightServices::findActiveNetworkInterface();
}

int LampDemoServerApp::main(const std::vector<std::string>&)
{
    if (_helpRequested)
        return Application::EXIT_OK;

    // The timer and the light come first so that they are destroyed last: the GENA listener and
    // the announcement are given the timer, and the request handlers and both services refer to
    // the light.
    Kivo::Util::Timer timer;
    LightServices::DimmableLight light;

    // An absent or empty setting means that a suitable interface is searched for; a name picks
    // that interface.
    const std::string interfaceName = config().getString("upnp.interface", "");
    const Kivo::Net::NetworkInterface interfc =
        interfaceName.empty() ? findActiveNetworkInterface()
                              : Kivo::Net::NetworkInterface::forName(interfaceName, false);
    const Kivo::Net::IPAddress ipAddress = interfc.address();
    logger().information(
        Kivo::format("Using multicast network interface %s (%s).", interfc.name(), ipAddress.toString()));

    const unsigned short port = static_cast<unsigned short>(config().getInt("http.port", 8000));
    const Kivo::Net::HTTPServerParams::Ptr pParams = Kivo::Samples::httpServerParams(config());

    Kivo::UPnP::GENA::TransportFactory::registerFactory();

    // The end point needs the interface's concrete address, because it becomes part of the
    // description URL that is announced to clients. It shares its port with the server socket
    // below, so the two must not drift apart.
    const Kivo::Net::SocketAddress httpAddress(ipAddress, port);
    const std::string endPoint = httpAddress.toString();
    Kivo::AutoPtr<Kivo::UPnP::SOAP::Listener> pSOAPListener = new Kivo::UPnP::SOAP::Listener(endPoint);
    Kivo::AutoPtr<Kivo::UPnP::GENA::Listener> pGENAListener = new Kivo::UPnP::GENA::Listener(endPoint, timer);

    Kivo::Net::ServerSocket socket(Kivo::Net::SocketAddress(Kivo::Net::IPAddress(), port), 64);
    // The factory gets bare pointers; the two AutoPtr variables above keep the listeners alive
    // while the server runs.
    Kivo::Net::HTTPServer server(new RequestHandlerFactory(light, pSOAPListener.get(), pGENAListener.get()),
                                 socket, pParams);

    Kivo::Drovik::ORB& orb = Kivo::Drovik::ORB::instance();
    const std::string soapListenerId = orb.registerListener(pSOAPListener);
    const std::string genaListenerId = orb.registerListener(pGENAListener);

    // Each service is registered twice, with the SOAP listener for actions and with the GENA
    // listener for events. The URI from the second registration is the key for enabling events and
    // for adding and removing the state provider. The name "SwitchPower.1" also ends the control
    // and event URLs in RootDeviceDescription::document(), so change both together.
    Kivo::SharedPtr<LightServices::SwitchPowerImpl> pSwitchPower(new LightServices::SwitchPowerImpl(light));
    RUdOV::LampDevice::SwitchPowerServerHelper::registerObject(pSwitchPower, "SwitchPower.1", soapListenerId);
    const std::string switchPowerEventURI = RUdOV::LampDevice::SwitchPowerServerHelper::registerObject(
        pSwitchPower, "SwitchPower.1", genaListenerId);
    Kivo::SharedPtr<LightServices::DimmingImpl> pDimming(new LightServices::DimmingImpl(light));
    RUdOV::LampDevice::DimmingServerHelper::registerObject(pDimming, "Dimming.1", soapListenerId);
    const std::string dimmingEventURI =
        RUdOV::LampDevice::DimmingServerHelper::registerObject(pDimming, "Dimming.1", genaListenerId);

    RUdOV::LampDevice::SwitchPowerServerHelper::enableEvents(switchPowerEventURI, pGENAListener->protocol());
    // The listener receives a bare pointer, so the service has to live until
    // unregisterStateProvider() is called below.
    pGENAListener->registerStateProvider(switchPowerEventURI, pSwitchPower.get());
    RUdOV::LampDevice::DimmingServerHelper::enableEvents(dimmingEventURI, pGENAListener->protocol());
    pGENAListener->registerStateProvider(dimmingEventURI, pDimming.get());
    // Requests are served once the services they name are registered: a
    // client that reads the description at once and calls an action gets
    // its answer, not an error. Until then connections wait in the
    // socket's backlog.
    server.start();

    // Announced only after the server has started, since the URL sent out leads clients straight
    // to rootdevice.xml.
    const Kivo::UUID uuid(config().getString("upnp.device.uuid"));
    const int lifetime = config().getInt("upnp.adLifetime", 60);
    Kivo::Samples::DeviceAnnouncement announcement(
        timer, interfc, uuid, "http://" + endPoint + "/upnp/rootdevice.xml", lifetime,
        {"urn:schemas-upnp-org:device:DimmableLight:1", "urn:schemas-upnp-org:service:SwitchPower:1",
         "urn:schemas-upnp-org:service:Dimming:1"});

    waitForTermination();

    // New requests end first, then the announcement. The state providers are removed while the
    // services they point to still exist, and the ORB that holds the registrations is shut down
    // last.
    server.stop();
    announcement.stop();
    pGENAListener->unregisterStateProvider(dimmingEventURI);
    pGENAListener->unregisterStateProvider(switchPowerEventURI);
    orb.shutdown();
    return Application::EXIT_OK;
}
