/*
 * Runs a UPnP media server as a program: it settles the configuration, wires one HTTP server to a
 * SOAP and a GENA listener, and announces the device until told to stop. Option handlers run
 * first, then initialize completes and checks the settings, then main builds the parts as its own
 * locals. One host and port text ties them together, since the listeners, the resource URLs and
 * the announced description URL are all made from it. Start-up goes from listeners to services to
 * server to announcement, and main shuts these down itself before its locals are destroyed.
 */
#include "contenthostdemoapp.h"

#include "connectionmanager1impl.h"
#include "contentdirectory1impl.h"
#include "requesthandlerfactory.h"

#include "kivo/drovik/orb.h"
#include "kivo/file.h"
#include "kivo/format.h"
#include "kivo/net/httpserver.h"
#include "kivo/net/httpserverparams.h"
#include "kivo/net/serversocket.h"
#include "kivo/path.h"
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
#include "rudov/contentdevice/connectionmanager1server.h"
#include "rudov/contentdevice/contentdirectory1server.h"

#include <iostream>

using RUdOV::ContentDevice::ConnectionManager1Impl;
using RUdOV::ContentDevice::ConnectionManager1ServerHelper;
using RUdOV::ContentDevice::ContentDirectory1Impl;
using RUdOV::ContentDevice::ContentDirectory1ServerHelper;

ContentHostDemoApp::ContentHostDemoApp() : _helpRequested(false) {}

ContentHostDemoApp::~ContentHostDemoApp() = default;

void ContentHostDemoApp::initialize(Kivo::Util::Application& self)
{
    // The settings beside the program, unless files were given with
    // --config-file (read by now): loaded after them, they would be
    // consulted first and override what the files say.
    if (configurationFiles().empty())
        loadConfiguration(0);
    Kivo::Util::ServerApplication::initialize(self);
    // Help has to work without a usable configuration, so the check is skipped here and main
    // returns before it reads a setting.
    if (!_helpRequested)
        checkSettings();
}

void ContentHostDemoApp::checkSettings()
{
    std::vector<std::string> required = Kivo::Samples::deviceDescriptionSettings();
    required.push_back("media.path");
    Kivo::Samples::requireSettings(config(), required, configurationFiles());
    // The object is not used further here: building it puts the setting through the same parsing
    // as in main, but before main begins its work.
    const Kivo::UUID uuid(config().getString("upnp.device.uuid"));
    // Resource URLs are made by cutting the folder's directories off the
    // front of a file's absolute path: a relative folder would give wrong
    // URLs, a missing one nothing to serve.
    const std::string mediaPath = config().getString("media.path");
    // The tests run from left to right and stop at the first failure: "media" fails as relative
    // before the file system is asked, while an absolute path to a plain file passes two tests and
    // fails the last.
    if (!Kivo::Path(mediaPath).isAbsolute() || !Kivo::File(mediaPath).exists() ||
        !Kivo::File(mediaPath).isDirectory())
        throw Kivo::InvalidArgumentException("media.path must name an existing absolute folder", mediaPath);
}

void ContentHostDemoApp::uninitialize()
{
    Kivo::Util::ServerApplication::uninitialize();
}

void ContentHostDemoApp::defineOptions(Kivo::Util::OptionSet& options)
{
    // The options of the base class go into the same set, so displayHelp, which prints options(),
    // lists them beside the two added here.
    Kivo::Util::ServerApplication::defineOptions(options);
    options.addOption(
        Kivo::Util::Option("help", "h", "Display help information on command line arguments.")
            .required(false)
            .repeatable(false)
            .callback(Kivo::Util::OptionCallback<ContentHostDemoApp>(this, &ContentHostDemoApp::handleHelp)));
    // Being repeatable, the option calls handleConfig once for each file named, in the order of
    // the command line.
    options.addOption(Kivo::Util::Option("config-file", "c", "Load configuration data from a file.")
                          .required(false)
                          .repeatable(true)
                          .argument("file")
                          .callback(Kivo::Util::OptionCallback<ContentHostDemoApp>(
                              this, &ContentHostDemoApp::handleConfig)));
}

void ContentHostDemoApp::handleHelp(const std::string&, const std::string&)
{
    // The flag outlives option processing: initialize and main both test it later, so the program
    // still passes through them but ends with EXIT_OK. Options that follow this one are not
    // processed.
    _helpRequested = true;
    displayHelp();
    endOptionProcessing();
}

void ContentHostDemoApp::handleConfig(const std::string&, const std::string& value)
{
    // Files load at priority 0, the same as the default settings in initialize, so the order of
    // loading decides which one is consulted first.
    loadConfiguration(value, 0);
}

void ContentHostDemoApp::displayHelp()
{
    Kivo::Samples::printProgramHelp(options(), programName(), "A simple UPnP MediaServer application.",
                                    Kivo::Samples::SERVER_TERMINATION_HELP);
}

// Serves main only when upnp.interface is empty. The order of the system's list decides between
// several candidates, so a machine with more than one network may need the setting. Finding none
// ends in an exception, never in an empty interface.
Kivo::Net::NetworkInterface ContentHostDemoApp::findActiveNetworkInterface()
{
    for (const Kivo::Net::NetworkInterface& candidate : Kivo::Net::NetworkInterface::list())
    {
        if (!candidate.address().isWildcard() && !candidate.address().isLoopback() &&
            candidate.supportsIPv4())
            return candidate;
    }
    throw Kivo::IOException("No configured Ethernet interface found");
}

int ContentHostDemoApp::main(const std::vector<std::string>&)
{
    if (_helpRequested)
        return Application::EXIT_OK;
    // The settings were checked when the program was initialised.
    const Kivo::UUID uuid(config().getString("upnp.device.uuid"));
    const std::string mediaPath = config().getString("media.path");
    // Created ahead of the GENA listener and the announcement, which both receive a reference to
    // it; as a member it also outlives main's locals.
    _pTimer.reset(new Kivo::Util::Timer);

    const std::string interfaceName = config().getString("upnp.interface", "");
    const Kivo::Net::NetworkInterface networkInterface =
        interfaceName.empty() ? findActiveNetworkInterface()
                              : Kivo::Net::NetworkInterface::forName(interfaceName, false);
    const Kivo::Net::IPAddress address = networkInterface.address();
    logger().information(Kivo::format("Using multicast network interface %s (%s).", networkInterface.name(),
                                      address.toString()));

    const auto port = static_cast<Kivo::UInt16>(config().getInt("http.port", 8000));
    const int lifetime = config().getInt("upnp.adLifetime", 60);

    const Kivo::Net::HTTPServerParams::Ptr pParams = Kivo::Samples::httpServerParams(config());

    // The address must be the concrete one of the chosen interface, not the wildcard, because
    // clients get it inside URLs and have to connect to it.
    const Kivo::Net::SocketAddress httpAddress(address, port);
    const std::string endPoint = httpAddress.toString();
    Kivo::UPnP::GENA::TransportFactory::registerFactory();
    Kivo::AutoPtr<Kivo::UPnP::SOAP::Listener> pSOAPListener = new Kivo::UPnP::SOAP::Listener(endPoint);
    Kivo::AutoPtr<Kivo::UPnP::GENA::Listener> pGENAListener =
        new Kivo::UPnP::GENA::Listener(endPoint, *_pTimer);

    // The socket listens on the wildcard address, but on the same port that endPoint advertises;
    // the two must stay equal or the published URLs lead nowhere. The 64 is the length of the
    // backlog.
    Kivo::Net::ServerSocket socket(Kivo::Net::SocketAddress(Kivo::Net::IPAddress(), port), 64);
    // The factory receives bare listener pointers. The listeners are declared before the server,
    // so they are destroyed after it.
    Kivo::Net::HTTPServer server(
        new RequestHandlerFactory(mediaPath, pSOAPListener.get(), pGENAListener.get()), socket, pParams);

    Kivo::Drovik::ORB& orb = Kivo::Drovik::ORB::instance();
    // The returned ids name the listener under which each service is registered below.
    const std::string soapListenerId = orb.registerListener(pSOAPListener);
    const std::string genaListenerId = orb.registerListener(pGENAListener);

    Kivo::SharedPtr<ContentDirectory1Impl> pContentDirectory(new ContentDirectory1Impl(endPoint, mediaPath));
    Kivo::SharedPtr<ConnectionManager1Impl> pConnectionManager(new ConnectionManager1Impl);
    // Each service object is registered twice, once for control through SOAP and once for events
    // through GENA, so both work on the same state. Only the URI from the GENA registration is
    // kept, as the event calls below need it.
    ContentDirectory1ServerHelper::registerObject(pContentDirectory, "ContentDirectory.1", soapListenerId);
    const std::string contentDirectoryEventURI = ContentDirectory1ServerHelper::registerObject(
        pContentDirectory, "ContentDirectory.1", genaListenerId);
    ConnectionManager1ServerHelper::registerObject(pConnectionManager, "ConnectionManager.1", soapListenerId);
    const std::string connectionManagerEventURI = ConnectionManager1ServerHelper::registerObject(
        pConnectionManager, "ConnectionManager.1", genaListenerId);

    ContentDirectory1ServerHelper::enableEvents(contentDirectoryEventURI, pGENAListener->protocol());
    ConnectionManager1ServerHelper::enableEvents(connectionManagerEventURI, pGENAListener->protocol());
    // The listener gets bare pointers to the service objects, which is why both providers are
    // unregistered again before main returns and lets go of its shared pointers.
    pGENAListener->registerStateProvider(contentDirectoryEventURI, pContentDirectory.get());
    pGENAListener->registerStateProvider(connectionManagerEventURI, pConnectionManager.get());
    // Requests are served once the services they name are registered: a
    // client that reads the description at once and calls an action gets
    // its answer, not an error. Until then connections wait in the
    // socket's backlog.
    server.start();

    // Announced only after the server has started, so that a device that hears of the description
    // URL can fetch it straight away.
    Kivo::Samples::DeviceAnnouncement announcement(
        *_pTimer, networkInterface, uuid, "http://" + endPoint + "/upnp/rootdevice.xml", lifetime,
        {"urn:schemas-upnp-org:device:MediaServer:1", "urn:schemas-upnp-org:service:ContentDirectory:1",
         "urn:schemas-upnp-org:service:ConnectionManager:1"});

    // Blocks here while the server and the timer do the work; what follows is the shutdown.
    waitForTermination();

    // The server stops first, so that no new connections are accepted while the state providers
    // are withdrawn and the broker closes down.
    server.stop();
    announcement.stop();
    pGENAListener->unregisterStateProvider(connectionManagerEventURI);
    pGENAListener->unregisterStateProvider(contentDirectoryEventURI);
    orb.shutdown();
    return Application::EXIT_OK;
}
