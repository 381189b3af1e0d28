#ifndef LAMPREMOTEDEMO_LAMPREMOTEDEMO_H
#define LAMPREMOTEDEMO_LAMPREMOTEDEMO_H

#include "kivo/event.h"
#include "kivo/mutex.h"
#include "kivo/net/networkinterface.h"
#include "kivo/samples/descriptionfetch.h"
#include "kivo/samples/terminationrequest.h"
#include "kivo/upnp/ssdp/advertisement.h"
#include "kivo/util/application.h"
#include "kivo/util/timer.h"
#include "rudov/lampdevice/dimming.h"
#include "rudov/lampdevice/switchpower.h"

#include <string>
#include <vector>

// A control point for dimmable lights: finds one over SSDP, reads its
// description, subscribes to its status and load level, and switches and
// dims it with one-key commands read from standard input.
class LampRemoteDemo : public Kivo::Util::Application
{
public:
    // How long the controller waits for a light before it gives up.
    static const long FIND_TIMEOUT_MS;

    LampRemoteDemo();
    ~LampRemoteDemo() override;

    void onAdvertisementSeen(const void* pSender, Kivo::UPnP::SSDP::Advertisement::Ptr& pAdvertisement);
    // Reads the description the advertisement names and connects to its
    // services; a failure is logged and leaves the controller waiting.
    void fetchDeviceDescription(const Kivo::UPnP::SSDP::Advertisement& advertisement);
    void onStatusChanged(const void* pSender, const bool& status);
    void onLoadLevelChanged(const void* pSender, const Kivo::UInt8& level);

protected:
    // The one option: help, which prints the keys and ends the program.
    void defineOptions(Kivo::Util::OptionSet& options) override;
    int main(const std::vector<std::string>& args) override;

private:
    // Runs one command key; false for the key that ends the loop.
    bool command(char key);
    void handleHelp(const std::string& name, const std::string& value);

    // First, so that a termination request is taken from the start.
    Kivo::Samples::TerminationRequest _termination;
    Kivo::Util::Timer _timer;
    Kivo::Samples::DescriptionFetchQueue _fetches;
    Kivo::AutoPtr<RUdOV::LampDevice::ISwitchPower> _pSwitchPower;
    Kivo::AutoPtr<RUdOV::LampDevice::IDimming> _pDimming;
    Kivo::Event _switchPowerFound;
    Kivo::Event _dimmingFound;
    Kivo::FastMutex _mutex;
    bool _helpRequested = false;
};

#endif
