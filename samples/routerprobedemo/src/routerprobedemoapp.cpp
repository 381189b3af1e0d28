// routerprobedemo: finds an Internet gateway device on the local network
// and shows its external address, adds or removes a port mapping or lists
// the mappings; optionally waits for the gateway's events.
//
// Exit codes: 0 done (also after a failed command, which is logged),
// 69 no gateway found within 5 s, 70 unexpected failure, 78 option error.

#include "routerprobedemo.h"

#include "kivo/delegate.h"
#include "kivo/format.h"
#include "kivo/numberparser.h"
#include "kivo/samples/optiontable.h"
#include "kivo/samples/terminationrequest.h"
#include "kivo/util/application.h"
#include "kivo/util/helpformatter.h"
#include "kivo/util/option.h"
#include "kivo/util/optioncallback.h"
#include "kivo/util/optionset.h"

#include <chrono>
#include <iostream>

namespace
{

// Turns one command line into a single request to the gateway. Option handlers run first and only
// store values in members; the command is not looked at until the application's main() runs, so
// the order of the options does not matter. main() then attaches log handlers to a probe, waits
// for the gateway, passes the first argument to command(), and stays for the requested seconds so
// that events can arrive. Failures split by phase: one during init() ends the process with
// EXIT_CONFIG, while a Kivo exception from the command is logged and the run goes on.
const int EXIT_UNAVAILABLE = 69;

} // namespace

// The probe's events hold delegates that point at this object, so it must outlive their use. It
// does, because the probe is a local of main() and ends before the application does.
class RouterProbeDemoApp : public Kivo::Util::Application
{
public:
    // Keep this in step with setUnixStyle(true) in displayHelp(), so that the help shows options
    // in the form the parser accepts, such as -x8080.
    RouterProbeDemoApp() { useUnixOptionStyle(true); }

protected:
    void defineOptions(Kivo::Util::OptionSet& options) override
    {
        // The base class goes first so that whatever options it defines stay in the set beside the
        // ones added here.
        Kivo::Util::Application::defineOptions(options);
        // The table is static and holds pointers to member functions, not bound objects; the
        // instance comes in through addOptions() below. A new option needs a row here, a handler
        // with the same two string parameters and usually a member for its value. An empty third
        // column marks an option without an argument, as for help.
        static const Kivo::Samples::OptionDefinition<RouterProbeDemoApp> DEFINITIONS[] = {
            {"help", "h", "", false, "Display help information on command line arguments.",
             &RouterProbeDemoApp::handleHelp},
            {"remoteHost", "r", "address", false, "Specify remote host IP address.",
             &RouterProbeDemoApp::handleRemoteHost},
            {"externalPort", "x", "port", false, "Specify external port number.",
             &RouterProbeDemoApp::handleExternalPort},
            {"protocol", "p", "TCP|UDP", false, "Specify protocol (TCP or UDP).",
             &RouterProbeDemoApp::handleProtocol},
            {"internalPort", "i", "port", false, "Specify internal port number.",
             &RouterProbeDemoApp::handleInternalPort},
            {"internalHost", "c", "address", false, "Specify internal client host IP address.",
             &RouterProbeDemoApp::handleInternalHost},
            {"description", "d", "description", false, "Specify description.",
             &RouterProbeDemoApp::handleDescription},
            {"lease", "l", "seconds", false, "Specify lease duration in seconds.",
             &RouterProbeDemoApp::handleLease},
            {"waitEvent", "w", "seconds", false, "Wait a number of seconds for events.",
             &RouterProbeDemoApp::handleWaitEvent},
        };
        Kivo::Samples::addOptions(options, this, DEFINITIONS);
    }

    int main(const std::vector<std::string>& args) override
    {
        // This check comes before the probe is created, so asking for help starts no search for a
        // gateway. It also guarantees that args[0] exists further down.
        if (_helpRequested || args.empty())
        {
            displayHelp();
            return EXIT_OK;
        }
        RouterProbeDemo probe;
        // The handlers are attached before waitReady(), so a change reported while the services
        // are still being found is logged too.
        probe.connectionStatusChanged += Kivo::Delegate<RouterProbeDemoApp, const std::string, false>(
            this, &RouterProbeDemoApp::onConnectionStatus);
        probe.externalIPAddressChanged += Kivo::Delegate<RouterProbeDemoApp, const std::string, false>(
            this, &RouterProbeDemoApp::onExternalAddress);
        probe.portMappingNumberOfEntriesChanged +=
            Kivo::Delegate<RouterProbeDemoApp, const Kivo::UInt16, false>(this,
                                                                          &RouterProbeDemoApp::onEntries);
        logger().information("Waiting for services...");
        // The limit is in milliseconds: 5000 gives the 5 s after which the program gives up.
        if (!probe.waitReady(5000))
        {
            logger().notice("No IGD found. Exiting.");
            return EXIT_UNAVAILABLE;
        }
        // The try block covers the command alone. A gateway that refuses a mapping leaves a log
        // entry, and control still reaches the wait, the detaching and EXIT_OK, so a calling
        // script cannot tell the refusal from the exit code.
        try
        {
            // Only the first argument is used; further ones are ignored.
            command(probe, args[0]);
        }
        catch (Kivo::Exception& exc)
        {
            logger().log(exc);
        }
        // A termination request (Ctrl-C, SIGTERM) cuts the wait short; the
        // probe then ends its subscriptions as it goes.
        _termination.wait(std::chrono::seconds(_waitEvent));
        // Detaching comes before the probe's destructor, which runs when main() returns, so
        // changes that arrive during the teardown are not logged. Each delegate is built anew here
        // and must name the same object and method as the one attached above, because that is all
        // that ties the two together.
        probe.connectionStatusChanged -= Kivo::Delegate<RouterProbeDemoApp, const std::string, false>(
            this, &RouterProbeDemoApp::onConnectionStatus);
        probe.externalIPAddressChanged -= Kivo::Delegate<RouterProbeDemoApp, const std::string, false>(
            this, &RouterProbeDemoApp::onExternalAddress);
        probe.portMappingNumberOfEntriesChanged -=
            Kivo::Delegate<RouterProbeDemoApp, const Kivo::UInt16, false>(this,
                                                                          &RouterProbeDemoApp::onEntries);
        return EXIT_OK;
    }

private:
    // Attaches (or detaches) the handlers that log the gateway's events.
    void listen(RouterProbeDemo& probe, bool attach)
    {
        Kivo::Delegate<RouterProbeDemoApp, const std::string, false> status(
            this, &RouterProbeDemoApp::onConnectionStatus);
        Kivo::Delegate<RouterProbeDemoApp, const std::string, false> address(
            this, &RouterProbeDemoApp::onExternalAddress);
        Kivo::Delegate<RouterProbeDemoApp, const Kivo::UInt16, false> entries(this,
                                                                              &RouterProbeDemoApp::onEntries);
        if (attach)
        {
            probe.connectionStatusChanged += status;
            probe.externalIPAddressChanged += address;
            probe.portMappingNumberOfEntriesChanged += entries;
        }
        else
        {
            probe.connectionStatusChanged -= status;
            probe.externalIPAddressChanged -= address;
            probe.portMappingNumberOfEntriesChanged -= entries;
        }
    }

    // Runs on the caller's thread and lets exceptions pass to main(), so each success message is
    // reached only when the call before it has returned normally. A name that matches no branch
    // asks nothing of the gateway.
    void command(RouterProbeDemo& probe, const std::string& name)
    {
        if (name == "map")
        {
            RouterProbeDemo::PortMapping pm;
            pm.remoteHost = _remoteHost;
            pm.externalPort = _externalPort;
            pm.protocol = _protocol;
            pm.internalPort = _internalPort;
            pm.internalClient = _internalHost;
            pm.enabled = true;
            pm.description = _description;
            pm.leaseDuration = static_cast<Kivo::UInt32>(_lease);
            probe.addPortMapping(pm);
            logger().information("Port mapping added.");
        }
        else if (name == "unmap")
        {
            // Only these three values pick the mapping, so they have to match those it was added
            // with; internal port and host play no part. A UDP mapping needs -pUDP here, since the
            // default is TCP.
            probe.deletePortMapping(_remoteHost, _externalPort, _protocol);
            logger().information("Port mapping removed.");
        }
        else if (name == "list")
        {
            std::vector<RouterProbeDemo::PortMapping> mappings;
            // The whole list is collected before anything is printed, so an exception on the way
            // shows no entries at all, only the logged error.
            probe.listPortMappings(mappings);
            if (mappings.empty())
                logger().information("No port mappings found.");
            for (const auto& pm : mappings)
            {
                // Both format() results are joined into one message, so each mapping is a single
                // log entry. Strings from the gateway pass through peerTextForLog() first; the
                // numbers need no such step. The specifiers must fit the field types: %hu for the
                // 16-bit ports, %u for the 32-bit lease.
                logger().information(
                    Kivo::format(
                        "Port Mapping:\n    Remote Host:     %s\n    External Port:   %hu\n    Protocol:     "
                        "   %s\n    Internal Port:   %hu\n    Internal Client: %s\n",
                        peerTextForLog(pm.remoteHost), pm.externalPort, peerTextForLog(pm.protocol),
                        pm.internalPort, peerTextForLog(pm.internalClient)) +
                    Kivo::format("    enabled:         %s\n    description:     %s\n    lease duration:  %u",
                                 std::string(pm.enabled ? "YES" : "NO"), peerTextForLog(pm.description),
                                 pm.leaseDuration));
            }
        }
        else if (name == "addr")
            logger().information("External IP Address: " + peerTextForLog(probe.getExternalIPAddress()));
    }

    void displayHelp()
    {
        Kivo::Util::HelpFormatter helpFormatter(options());
        helpFormatter.setCommand(programName());
        helpFormatter.setUnixStyle(true);
        helpFormatter.setIndent(4);
        helpFormatter.setUsage("[addr|map|unmap|list] [OPTIONS]");
        helpFormatter.setHeader(
            "A simple client for UPnP Internet Gateway Devices.\n\nThe following options are supported:");
        // %[0]s names its argument by position, so the one programName() fills all four places.
        helpFormatter.setFooter(Kivo::format(
            "Examples:\n  %[0]s addr\n    -> Displays the external IP address.\n  %[0]s map -x8080 -pTCP "
            "-i80 "
            "-c192.168.1.101 -d'Sample Mapping' -l3600\n    -> Creates a port mapping.\n  %[0]s unmap -x8080 "
            "-pTCP\n    -> Deletes a port mapping.\n  %[0]s list\n    -> Lists all port mappings.\n",
            programName()));
        helpFormatter.format(std::cout);
    }

    // A port number: 1 to 65535, anything else is refused.
    static Kivo::UInt16 port(const std::string& name, const std::string& value)
    {
        // The value is kept as an int until it has been checked. Narrowed first, 70000 would wrap
        // to 4464 and pass as a valid port.
        const int number = Kivo::NumberParser::parse(value);
        // The exception leaves through the option handler and init(), so a bad port ends the
        // program before any search begins.
        if (number < 1 || number > 65535)
            throw Kivo::InvalidArgumentException("port number out of range (1 to 65535) for " + name, value);
        return static_cast<Kivo::UInt16>(number);
    }

    void handleHelp(const std::string&, const std::string&)
    {
        // The flag is all that main() sees of this option. Ending the option processing here means
        // that later arguments are not handled, so a faulty one after -h does not keep the help
        // from being shown.
        _helpRequested = true;
        endOptionProcessing();
    }
    void handleRemoteHost(const std::string&, const std::string& value) { _remoteHost = value; }
    void handleExternalPort(const std::string& name, const std::string& value)
    {
        _externalPort = port(name, value);
    }
    void handleProtocol(const std::string&, const std::string& value) { _protocol = value; }
    void handleInternalPort(const std::string& name, const std::string& value)
    {
        _internalPort = port(name, value);
    }
    void handleInternalHost(const std::string&, const std::string& value) { _internalHost = value; }
    void handleDescription(const std::string&, const std::string& value) { _description = value; }
    void handleLease(const std::string&, const std::string& value)
    {
        _lease = Kivo::NumberParser::parse(value);
    }
    void handleWaitEvent(const std::string&, const std::string& value)
    {
        _waitEvent = Kivo::NumberParser::parse(value);
    }

    void onConnectionStatus(const std::string& value)
    {
        logger().information("Connection status changed: " + peerTextForLog(value));
    }
    void onExternalAddress(const std::string& value)
    {
        logger().information("External IP address changed: " + peerTextForLog(value));
    }
    void onEntries(const Kivo::UInt16& value)
    {
        logger().information(Kivo::format("Port mapping number of entries changed: %hu", value));
    }

    std::string _remoteHost;
    // 0 means that the option was not given, since port() refuses 0 as a value; command() passes
    // it on as it stands. The same holds for _internalPort.
    Kivo::UInt16 _externalPort = 0;
    std::string _protocol = "TCP";
    Kivo::UInt16 _internalPort = 0;
    std::string _internalHost;
    std::string _description;
    // In seconds, so a mapping lasts one hour unless -l says otherwise.
    int _lease = 3600;
    // In seconds; 0 leaves main() without a pause for events after the command.
    int _waitEvent = 0;
    bool _helpRequested = false;
    Kivo::Samples::TerminationRequest _termination;
};

int main(int argc, char** argv)
{
    // The AutoPtr owns the application and releases it on both ways out of this function.
    Kivo::AutoPtr<RouterProbeDemoApp> pApp = new RouterProbeDemoApp;
    try
    {
        pApp->init(argc, argv);
    }
    catch (Kivo::Exception& exc)
    {
        pApp->logger().log(exc);
        return Kivo::Util::Application::EXIT_CONFIG;
    }
    // Reached only after init() has succeeded, since the application's main() relies on the
    // members that the option handlers filled. Its return value becomes the exit code.
    return pApp->run();
}
