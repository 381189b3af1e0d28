#ifndef CONTENTHOSTDEMO_CONTENTHOSTDEMOAPP_H
#define CONTENTHOSTDEMO_CONTENTHOSTDEMOAPP_H

// The media server program: one HTTP server for descriptions, control,
// eventing, media and pages; the content directory and the connection
// manager registered with the broker; the device announced over SSDP until
// a termination request.

#include "kivo/net/networkinterface.h"
#include "kivo/util/serverapplication.h"

#include <memory>
#include <string>
#include <vector>

namespace Kivo
{
namespace Util
{
class Timer;
}
} // namespace Kivo

class ContentHostDemoApp : public Kivo::Util::ServerApplication
{
public:
    ContentHostDemoApp();
    ~ContentHostDemoApp() override;

    // The first interface with an IPv4 address that is neither the
    // wildcard nor a loopback address.
    static Kivo::Net::NetworkInterface findActiveNetworkInterface();

protected:
    void initialize(Kivo::Util::Application& self) override;
    void uninitialize() override;
    void defineOptions(Kivo::Util::OptionSet& options) override;
    int main(const std::vector<std::string>& args) override;

private:
    void handleHelp(const std::string& name, const std::string& value);
    void handleConfig(const std::string& name, const std::string& value);
    void displayHelp();
    // Stops the program with the reason when a setting it needs is missing
    // or unusable.
    void checkSettings();

    bool _helpRequested;
    std::unique_ptr<Kivo::Util::Timer> _pTimer;
};

#endif
