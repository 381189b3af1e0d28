/*
 * Puts a UPnP switch in front of a lamp that it only refers to, so the lamp must outlive it.
 */
#ifndef LAMPDEMO_LIGHTSERVICES_SWITCHPOWERIMPL_H
#define LAMPDEMO_LIGHTSERVICES_SWITCHPOWERIMPL_H

#include "lightservices/dimmablelight.h"
#include "lightservices/eventedvariable.h"

#include "kivo/upnp/gena/stateprovider.h"
#include "rudov/lampdevice/switchpower.h"

namespace LightServices
{

// The lamp's power switch. Target and status both are the lamp's flag.
class SwitchPowerImpl : public RUdOV::LampDevice::SwitchPower, public Kivo::UPnP::GENA::StateProvider
{
public:
    explicit SwitchPowerImpl(DimmableLight& light);
    ~SwitchPowerImpl() override;

    void getStatus(bool& resultStatus) override;
    void getTarget(bool& retTargetValue) override;
    void setTarget(bool newTargetValue) override;

    std::vector<std::pair<std::string, std::string>> provideState() override;

private:
    // Holds the evented copy of the lamp's flag; set() needs _mutex held.
    EventedVariable<bool> _status;
    DimmableLight& _light;
    Kivo::Logger& _logger;
    Kivo::FastMutex _mutex;
    // announce() locks the mutex it is given, so call it with _mutex released.
    Announcer _announcer;
};

} // namespace LightServices

#endif
