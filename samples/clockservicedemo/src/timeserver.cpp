/*
 * Sets up the object broker to serve one TimeService over TCP, then blocks until termination is
 * requested. Options are handled before main runs, so a help request reaches it as _helpRequested.
 * In main each step feeds the next: the transport factory comes before the listener, the
 * listener's id goes into the object's registration, and the URI that returns is needed to enable
 * events.
 */
#include "timeserver.h"

#include "kivo/drovik/orb.h"
#include "kivo/drovik/tcp/connectionmanager.h"
#include "kivo/drovik/tcp/listener.h"
#include "kivo/drovik/tcp/transportfactory.h"
#include "kivo/samples/programhelp.h"
#include "kivo/sharedptr.h"
#include "kivo/util/option.h"
#include "kivo/util/optioncallback.h"
#include "kivo/util/optionset.h"
#include "services/timeservice.h"
#include "services/timeserviceserverhelper.h"

#include <iostream>

namespace
{

const std::string END_POINT("0.0.0.0:7777");
const std::string OBJECT_ID("TheClock");

} // namespace

TimeServer::TimeServer() : _helpRequested(false) {}

TimeServer::~TimeServer() = default;

void TimeServer::initialize(Kivo::Util::Application& self)
{
    // Loaded first, so that the configuration is in place when the base class initializes.
    loadConfiguration();
    Kivo::Util::ServerApplication::initialize(self);
}

void TimeServer::uninitialize()
{
    Kivo::Util::ServerApplication::uninitialize();
}

void TimeServer::defineOptions(Kivo::Util::OptionSet& options)
{
    Kivo::Util::ServerApplication::defineOptions(options);
    options.addOption(Kivo::Util::Option("help", "h", "Display help information on command line arguments.")
                          .required(false)
                          .repeatable(false)
                          .callback(Kivo::Util::OptionCallback<TimeServer>(this, &TimeServer::handleHelp)));
}

void TimeServer::handleHelp(const std::string&, const std::string&)
{
    // main is still entered after the help text is shown; this flag makes it return EXIT_OK before
    // a listener is made.
    _helpRequested = true;
    displayHelp();
    endOptionProcessing();
}

void TimeServer::displayHelp()
{
    Kivo::Samples::printProgramHelp(options(), programName(), "A TCP service providing the current time.",
                                    Kivo::Samples::SERVER_TERMINATION_HELP);
}

int TimeServer::main(const std::vector<std::string>&)
{
    if (_helpRequested)
        return Application::EXIT_OK;

    Kivo::Drovik::TCP::TransportFactory::registerFactory();
    Kivo::AutoPtr<Kivo::Drovik::Listener> pListener =
        new Kivo::Drovik::TCP::Listener(END_POINT, Kivo::Drovik::TCP::ConnectionManager::defaultManager());
    std::string listenerId = Kivo::Drovik::ORB::instance().registerListener(pListener);
    // No pointer to the service is kept here, so the broker's shutdown below can release the last
    // reference to it.
    std::string uri = Services::TimeServiceServerHelper::registerObject(
        Kivo::SharedPtr<Services::TimeService>(new Services::TimeService), OBJECT_ID, listenerId);
    // Lets remote clients subscribe to wakeUp over the listener's protocol; done before the URI is
    // printed.
    Services::TimeServiceServerHelper::enableEvents(uri, pListener->protocol());

    std::cout << "Service URI is: " << uri << std::endl;

    waitForTermination();

    // Drops the object and with it the service object, whose timer drops
    // the wake-up calls still pending.
    Kivo::Drovik::ORB::instance().shutdown();
    return Application::EXIT_OK;
}
