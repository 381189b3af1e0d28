#ifndef LAMPDEMO_LAMPDEMOSERVERAPP_H
#define LAMPDEMO_LAMPDEMOSERVERAPP_H

#include "kivo/net/networkinterface.h"
#include "kivo/util/serverapplication.h"

#include <string>
#include <vector>

// A UPnP dimmable light: announces itself over SSDP, serves its
// descriptions and a status page over HTTP, and takes control actions and
// event subscriptions for its SwitchPower and Dimming services until it is
// asked to terminate.
class LampDemoServerApp : public Kivo::Util::ServerApplication
{
public:
    LampDemoServerApp();
    ~LampDemoServerApp() override;

protected:
    void initialize(Kivo::Util::Application& self) override;
    void uninitialize() override;
    void defineOptions(Kivo::Util::OptionSet& options) override;
    int main(const std::vector<std::string>& args) override;

private:
    void handleHelp(const std::string& name, const std::string& value);
    void displayHelp();
    // The first interface with an IPv4 address that is neither the wildcard
    // nor a loopback address.
    static Kivo::Net::NetworkInterface findActiveNetworkInterface();

    bool _helpRequested;
};

#endif
