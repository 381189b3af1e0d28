/*
 * Switches a dimmable light on and off and announces the status when that changes it. Queries for
 * status and target both read the light itself, while _status mirrors it for the events and for
 * the state a new subscriber gets.
 */
#include "lightservices/switchpowerimpl.h"

#include "kivo/format.h"

namespace LightServices
{

SwitchPowerImpl::SwitchPowerImpl(DimmableLight& light)
    : _status("Status", false, statusChanged), _light(light), _logger(Kivo::Logger::get("SwitchPowerImpl"))
{
}

SwitchPowerImpl::~SwitchPowerImpl() = default;

void SwitchPowerImpl::getStatus(bool& resultStatus)
{
    _logger.debug("Entering SwitchPowerImpl::getStatus()");
    resultStatus = _light.status();
}

void SwitchPowerImpl::getTarget(bool& retTargetValue)
{
    _logger.debug("Entering SwitchPowerImpl::getTarget()");
    retTargetValue = _light.status();
}

void SwitchPowerImpl::setTarget(bool newTargetValue)
{
    _logger.debug(Kivo::format("Entering SwitchPowerImpl::setTarget(%b)", newTargetValue));
    Changes changes;
    {
        Kivo::FastMutex::ScopedLock lock(_mutex);
        if (newTargetValue)
            _light.on();
        else
            _light.off();
        _status.set(newTargetValue, changes);
    }
    // The scope above has released the lock, so a subscriber may call provideState() from its
    // callback without deadlocking.
    _announcer.announce(changes, this, _mutex);
}

std::vector<std::pair<std::string, std::string>> SwitchPowerImpl::provideState()
{
    Kivo::FastMutex::ScopedLock lock(_mutex);
    return {{_status.name(), _status.toString()}};
}

} // namespace LightServices
