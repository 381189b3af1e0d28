// discoverywatch: prints the SSDP advertisements that arrive and go on the
// network, can send one search, and can publish advertisements of its own
// for a device until it is stopped. Text received from the network is
// printed with control characters escaped.

#include "kivo/delegate.h"
#include "kivo/net/multicastsocket.h"
#include "kivo/numberparser.h"
#include "kivo/samples/escape.h"
#include "kivo/samples/optiontable.h"
#include "kivo/samples/programhelp.h"
#include "kivo/thread.h"
#include "kivo/upnp/ssdp/ssdpresponder.h"
#include "kivo/upnp/urn.h"
#include "kivo/util/option.h"
#include "kivo/util/optioncallback.h"
#include "kivo/util/optionset.h"
#include "kivo/util/serverapplication.h"
#include "kivo/uuid.h"

#include <iostream>
#include <sstream>
#include <vector>

using Kivo::peerTextForLog;
using Kivo::UPnP::SSDP::Advertisement;

// Apart from help, the option handlers just store their values; main acts on them after parsing,
// so the options may come in any order. The responder then reports through two delegates, whose
// handlers print one record per event.
class DiscoveryWatch : public Kivo::Util::ServerApplication
{
protected:
    void initialize(Kivo::Util::Application& self) override
    {
        // Loaded before the base class initializes, so that the configuration is there for
        // whatever is set up in that step.
        loadConfiguration();
        Kivo::Util::ServerApplication::initialize(self);
    }

    void uninitialize() override { Kivo::Util::ServerApplication::uninitialize(); }

    void defineOptions(Kivo::Util::OptionSet& options) override
    {
        Kivo::Util::ServerApplication::defineOptions(options);
        // The boolean is true just for device and service, the two options whose handlers append
        // to a list. The other handlers set a single value or flag. The table is static, so the
        // handlers are member pointers, bound to this object by addOptions.
        static const Kivo::Samples::OptionDefinition<DiscoveryWatch> DEFINITIONS[] = {
            {"help", "h", "", false, "Display help information on command line arguments.",
             &DiscoveryWatch::handleHelp},
            {"search", "s", "<search-target>", false,
             "Search for devices or services. Search for the special service type ssdp:all to discover all "
             "devices and services.",
             &DiscoveryWatch::handleSearch},
            {"publish", "P", "<device-UUID>", false, "Publish an advertisement for a device.",
             &DiscoveryWatch::handlePublish},
            {"location", "L", "<URI>", false, "Specify the location of the device description.",
             &DiscoveryWatch::handleLocation},
            {"lifetime", "T", "<seconds>", false, "Specify the lifetime of the advertisements.",
             &DiscoveryWatch::handleLifetime},
            {"device", "D", "<device-URN>", true, "Publish an advertisement for a device type.",
             &DiscoveryWatch::handleDevice},
            {"service", "S", "<service-URN>", true, "Publish an advertisement for a service type.",
             &DiscoveryWatch::handleService},
        };
        Kivo::Samples::addOptions(options, this, DEFINITIONS);
    }

    int main(const std::vector<std::string>&) override
    {
        // The help text was already printed by the option handler, so the program ends here before
        // a socket is opened.
        if (_helpRequested)
            return EXIT_OK;
        // Bound to the wildcard address on 1900, the SSDP port. The last argument asks for address
        // reuse, as several programs on one host may listen there: the test runs a watcher and a
        // publisher side by side.
        Kivo::Net::MulticastSocket socket(Kivo::Net::SocketAddress(Kivo::Net::IPAddress(), 1900), true);
        // Loopback lets other programs on the same host receive what this one multicasts.
        socket.setLoopback(true);
        // Each router takes one off the count and drops the packet at zero, so 4 lets it cross at
        // most three routers.
        socket.setTimeToLive(4);
        Kivo::UPnP::SSDP::SSDPResponder responder(socket);
        // The false means that a handler gets the event's argument without the sender, which is
        // why both handlers take a single parameter.
        Kivo::Delegate<DiscoveryWatch, Advertisement::Ptr, false> seen(this,
                                                                       &DiscoveryWatch::onAdvertisementSeen);
        Kivo::Delegate<DiscoveryWatch, std::string, false> gone(this, &DiscoveryWatch::onAdvertisementGone);
        // Attached before the responder starts, so that the first messages already reach the
        // handlers.
        responder.advertisementSeen += seen;
        responder.advertisementGone += gone;
        publishAdvertisements(responder);
        socket.joinGroup(responder.groupAddress().host());
        responder.start();
        // A search follows the start, so the responder is already running when answers arrive.
        if (!_searchTarget.empty())
            responder.search(_searchTarget);
        waitForTermination();
        // Shutdown mirrors the start in reverse: stop the responder, leave the group, then detach
        // the handlers. The group is still joined while the responder stops.
        responder.stop();
        socket.leaveGroup(responder.groupAddress().host());
        responder.advertisementSeen -= seen;
        responder.advertisementGone -= gone;
        // Only a run that published something waits this extra second, with the socket still open;
        // a pure listener ends at once.
        if (!(_uuid == Kivo::UUID::null()))
            Kivo::Thread::sleep(1000);
        return EXIT_OK;
    }

private:
    void publishAdvertisements(Kivo::UPnP::SSDP::SSDPResponder& responder)
    {
        // A null UUID means that publish was not given. Device, service, location and lifetime
        // have no effect then.
        if ((_uuid == Kivo::UUID::null()))
            return;
        // With a UUID, a root device and a device advertisement are published in any case, then
        // one for each type given: a single device option makes three in total. Each is handed
        // over as it is created, and this class keeps no pointer to it.
        responder.publish(new Advertisement(Advertisement::AD_ROOT_DEVICE, _uuid, _location, _lifetime));
        responder.publish(new Advertisement(Advertisement::AD_DEVICE, _uuid, _location, _lifetime));
        // Device and service types go through the same constructor, so the URN alone tells them
        // apart.
        for (const auto& urn : _deviceTypes)
            responder.publish(new Advertisement(_uuid, urn, _location, _lifetime));
        for (const auto& urn : _serviceTypes)
            responder.publish(new Advertisement(_uuid, urn, _location, _lifetime));
    }

    void onAdvertisementSeen(Advertisement::Ptr& pAdvertisement)
    {
        // Indexed by the advertisement's type: the order has to match that enumeration, and each
        // of its values needs an entry.
        static const char* const TYPES[] = {"ROOT DEVICE", "DEVICE", "DEVICE TYPE", "SERVICE_TYPE"};
        const std::string type = TYPES[pAdvertisement->type()];
        const std::string notificationType = peerTextForLog(pAdvertisement->notificationType().toString());
        const std::string usn = peerTextForLog(pAdvertisement->uniqueServiceName().toString());
        const std::string location = peerTextForLog(pAdvertisement->location());
        const std::string host = peerTextForLog(pAdvertisement->attributes().get("Host"));
        // Server is read with a fallback, as an advertisement may lack it, and is then shown as
        // n/a.
        std::string server = peerTextForLog(pAdvertisement->attributes().get("Server", ""));
        if (server.empty())
            server = "n/a";
        // The record is built first and written in one insertion, so output from another thread is
        // less likely to land in the middle of it. Its last newline and the endl together leave a
        // blank line after each record, and the flush makes it visible at once in a redirected
        // file.
        std::ostringstream record;
        record << "+ " << type << ": " << notificationType << "\n  USN: " << usn
               << "\n  Location: " << location << "\n  Lifetime: " << pAdvertisement->lifetime()
               << "\n  Host: " << host << "\n  Server: " << server << "\n";
        std::cout << record.str() << std::endl;
    }

    void onAdvertisementGone(std::string& usn)
    {
        std::cout << ("- " + peerTextForLog(usn) + "\n") << std::endl;
    }

    void displayHelp()
    {
        Kivo::Samples::printProgramHelp(options(), programName(),
                                        "A utility for discovering UPnP devices on the network.",
                                        Kivo::Samples::SERVER_TERMINATION_HELP);
    }

    void handleHelp(const std::string&, const std::string&)
    {
        // The flag is needed as well as endOptionProcessing, which stops further options from
        // being handled but does not keep main from running.
        _helpRequested = true;
        displayHelp();
        endOptionProcessing();
    }
    void handleSearch(const std::string&, const std::string& value) { _searchTarget = value; }
    // Text that is not a UUID makes parse throw, and the program ends with status 78, as it does
    // for a lifetime that is not a number.
    void handlePublish(const std::string&, const std::string& value) { _uuid.parse(value); }
    void handleLocation(const std::string&, const std::string& value) { _location = value; }
    void handleLifetime(const std::string&, const std::string& value)
    {
        _lifetime = Kivo::NumberParser::parse(value);
    }
    void handleDevice(const std::string&, const std::string& value) { _deviceTypes.emplace_back(value); }
    void handleService(const std::string&, const std::string& value) { _serviceTypes.emplace_back(value); }

    bool _helpRequested = false;
    std::string _searchTarget;
    // Default-constructed as the null UUID, which stands for nothing to publish.
    Kivo::UUID _uuid;
    std::string _location;
    // In seconds, and used unless the lifetime option is given.
    int _lifetime = 120;
    std::vector<Kivo::UPnP::URN> _deviceTypes;
    std::vector<Kivo::UPnP::URN> _serviceTypes;
};

int main(int argc, char** argv)
{
    try
    {
        DiscoveryWatch app;
        return app.run(argc, argv);
    }
    catch (Kivo::Exception& exc)
    {
        // Receives a library exception thrown while the application object is built or one that
        // leaves run; the caller then sees a failure status instead of an abort.
        std::cerr << exc.displayText() << std::endl;
        return Kivo::Util::Application::EXIT_SOFTWARE;
    }
}
