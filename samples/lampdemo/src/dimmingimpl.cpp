/*
 * Turns dimming actions into changes of the lamp's level. Each action runs through act(), which
 * changes the state under one mutex and announces afterwards; the timer enters through onTimer()
 * and keeps the same order. Starting a ramp only stores a target and raises the ramping flag. The
 * ticks then move the lamp until it arrives, unless a step or stopRamp() ends the ramp or a pause
 * holds it.
 */
#include "lightservices/dimmingimpl.h"

#include "kivo/upnp/upnpexception.h"
#include "kivo/util/timertask.h"

#include <algorithm>

namespace LightServices
{

namespace
{

const int MAX_LEVEL = 100;

// Runs the ramp tick of a DimmingImpl.
class RampTick : public Kivo::Util::TimerTask
{
public:
    explicit RampTick(DimmingImpl& dimming) : _dimming(dimming) {}
    void run() override { _dimming.onTimer(); }

private:
    DimmingImpl& _dimming;
};

// A percentage argument above 100 is answered with UPnP error 402.
void checkPercentage(Kivo::UInt8 value, const std::string& argument)
{
    if (value > MAX_LEVEL)
        throw Kivo::UPnP::UPnPException(argument + " must be <= 100", 402);
}

// Works on an int and clamps before narrowing, so 95 + 10 gives 100 and 5 - 10 gives 0 instead of
// wrapping round.
Kivo::UInt8 percentage(int value)
{
    return static_cast<Kivo::UInt8>(std::clamp(value, 0, MAX_LEVEL));
}

} // namespace

const std::string DimmingImpl::ON_EFFECT_DEFAULT("Default");
const std::string DimmingImpl::ON_EFFECT_LAST_SETTING("LastSetting");
const std::string DimmingImpl::ON_EFFECT_LEVEL("OnEffectLevel");

// The starting status and target of 100 agree with the level of a newly built DimmableLight.
DimmingImpl::DimmingImpl(DimmableLight& light, long tickMilliseconds)
    : _isRamping("IsRamping", false, isRampingChanged),
      _loadLevelStatus("LoadLevelStatus", 100, loadLevelStatusChanged),
      _rampPaused("RampPaused", false, rampPausedChanged), _rampRate("RampRate", 20, rampRateChanged),
      _stepDelta("StepDelta", 10, stepDeltaChanged), _loadLevelTarget(100), _onEffectLevel(100),
      _onEffect(ON_EFFECT_LEVEL), _light(light), _logger(Kivo::Logger::get("DimmingImpl"))
{
    // Scheduled in the body, once all members are built, because a tick uses the lock, the
    // variables and the announcer.
    _timer.schedule(new RampTick(*this), tickMilliseconds, tickMilliseconds);
}

DimmingImpl::~DimmingImpl()
{
    // The tick task holds a plain reference to this object, so the timer is cancelled before any
    // member goes away.
    _timer.cancel(true);
}

// If change throws, the scoped lock is released on the way out and nothing is announced. The
// setters rely on this: they check the argument before they store it, so a refused value leaves
// the state as it was.
template <class Change> void DimmingImpl::act(const char* action, Change change)
{
    if (_logger.debug())
        _logger.debug(std::string("Entering DimmingImpl::") + action + "()");
    Changes changes;
    {
        Kivo::FastMutex::ScopedLock lock(_mutex);
        change(changes);
    }
    // Must stay outside the scope above, since each variable takes _mutex again to read its value.
    _announcer.announce(changes, this, _mutex);
}

void DimmingImpl::getIsRamping(bool& retIsRamping)
{
    act("getIsRamping", [&](Changes&) { retIsRamping = _isRamping.value(); });
}

void DimmingImpl::getLoadLevelStatus(Kivo::UInt8& retLoadlevelStatus)
{
    act("getLoadLevelStatus", [&](Changes&) { retLoadlevelStatus = _loadLevelStatus.value(); });
}

void DimmingImpl::getLoadLevelTarget(Kivo::UInt8& getLoadlevelTarget)
{
    act("getLoadLevelTarget", [&](Changes&) { getLoadlevelTarget = _loadLevelTarget; });
}

void DimmingImpl::getOnEffectParameters(std::string& retOnEffect, Kivo::UInt8& retOnEffectLevel)
{
    act("getOnEffectParameters",
        [&](Changes&)
        {
            retOnEffect = _onEffect;
            retOnEffectLevel = _onEffectLevel;
        });
}

void DimmingImpl::getRampPaused(bool& retRampPaused)
{
    act("getRampPaused", [&](Changes&) { retRampPaused = _rampPaused.value(); });
}

void DimmingImpl::getRampRate(Kivo::UInt8& retRampRate)
{
    act("getRampRate", [&](Changes&) { retRampRate = _rampRate.value(); });
}

void DimmingImpl::getRampTime(Kivo::UInt32& retRampTime)
{
    // Ramps are governed by the rate and not by a duration, so the answer is 0 whether or not one
    // is running.
    act("getRampTime", [&](Changes&) { retRampTime = 0; });
}

void DimmingImpl::getStepDelta(Kivo::UInt8& retStepDelta)
{
    act("getStepDelta", [&](Changes&) { retStepDelta = _stepDelta.value(); });
}

void DimmingImpl::pauseRamp()
{
    // IsRamping stays true during a pause; onTimer() just returns early, and after resumeRamp()
    // the ramp goes on to the same target. Starting a ramp does not clear the flag, so a pause set
    // earlier holds that ramp too.
    act("pauseRamp", [&](Changes& changes) { _rampPaused.set(true, changes); });
}

void DimmingImpl::resumeRamp()
{
    act("resumeRamp", [&](Changes& changes) { _rampPaused.set(false, changes); });
}

void DimmingImpl::setLoadLevelTarget(Kivo::UInt8 newLoadlevelTarget)
{
    act("setLoadLevelTarget",
        [&](Changes&)
        {
            checkPercentage(newLoadlevelTarget, "newLoadlevelTarget");
            // A ramp already running heads for the new target from its next tick, turning round if
            // need be.
            _loadLevelTarget = newLoadlevelTarget;
        });
}

void DimmingImpl::setOnEffect(const std::string& newOnEffect)
{
    act("setOnEffect",
        [&](Changes&)
        {
            // "Default" is stored as "OnEffectLevel", so getOnEffectParameters() never returns
            // "Default".
            if (newOnEffect == ON_EFFECT_DEFAULT || newOnEffect == ON_EFFECT_LEVEL)
                _onEffect = ON_EFFECT_LEVEL;
            else if (newOnEffect == ON_EFFECT_LAST_SETTING)
                _onEffect = ON_EFFECT_LAST_SETTING;
            else
                throw Kivo::UPnP::UPnPException("invalid value for newOnEffect", 402);
        });
}

void DimmingImpl::setOnEffectLevel(Kivo::UInt8 newOnEffectLevel)
{
    act("setOnEffectLevel",
        [&](Changes&)
        {
            checkPercentage(newOnEffectLevel, "newOnEffectLevel");
            _onEffectLevel = newOnEffectLevel;
        });
}

void DimmingImpl::setRampRate(Kivo::UInt8 newRampRate)
{
    act("setRampRate",
        [&](Changes& changes)
        {
            checkPercentage(newRampRate, "newRampRate");
            _rampRate.set(newRampRate, changes);
        });
}

void DimmingImpl::setStepDelta(Kivo::UInt8 newStepDelta)
{
    act("setStepDelta",
        [&](Changes& changes)
        {
            checkPercentage(newStepDelta, "newStepDelta");
            _stepDelta.set(newStepDelta, changes);
        });
}

void DimmingImpl::startRampDown()
{
    act("startRampDown",
        [&](Changes& changes)
        {
            // The lamp itself is not touched here; it first moves on the next tick.
            _loadLevelTarget = 0;
            _isRamping.set(true, changes);
        });
}

void DimmingImpl::startRampToLevel(Kivo::UInt8, Kivo::UInt32)
{
    act("startRampToLevel", [](Changes&) { throw Kivo::UPnP::UPnPException("StartRampToLevel", 602); });
}

void DimmingImpl::startRampUp()
{
    act("startRampUp",
        [&](Changes& changes)
        {
            _loadLevelTarget = MAX_LEVEL;
            _isRamping.set(true, changes);
        });
}

void DimmingImpl::stepDown()
{
    act("stepDown", [&](Changes& changes) { step(-1, changes); });
}

void DimmingImpl::stepUp()
{
    act("stepUp", [&](Changes& changes) { step(1, changes); });
}

void DimmingImpl::stopRamp()
{
    act("stopRamp",
        [&](Changes& changes)
        {
            // Without a ramp the target is left alone, so a value from setLoadLevelTarget()
            // survives a stray stop.
            if (!_isRamping.value())
                return;
            // Ticks on the way do not update the status, so it is caught up here. A ramp up from
            // 20 that is stopped at 60 moves the status from 20 to 60 and the target from 100 back
            // to 60.
            const Kivo::UInt8 level = _light.level();
            _loadLevelTarget = level;
            _loadLevelStatus.set(level, changes);
            _isRamping.set(false, changes);
        });
}

// The caller holds _mutex, and direction is 1 or -1. The step starts from the lamp's real level
// and not from the announced status: in a ramp that has reached 60, a delta of 10 steps up to 70.
// Lamp, target and status agree afterwards.
void DimmingImpl::step(int direction, Changes& changes)
{
    // A step ends a running ramp; the ramp's own arrival is not announced.
    _isRamping.set(false, changes);
    const Kivo::UInt8 level = percentage(_light.level() + direction * _stepDelta.value());
    _light.setLevel(level);
    _loadLevelTarget = level;
    _loadLevelStatus.set(level, changes);
}

std::vector<std::pair<std::string, std::string>> DimmingImpl::provideState()
{
    // One lock covers all five values, so they belong to the same moment.
    Kivo::FastMutex::ScopedLock lock(_mutex);
    return {{_isRamping.name(), _isRamping.toString()},
            {_loadLevelStatus.name(), _loadLevelStatus.toString()},
            {_rampPaused.name(), _rampPaused.toString()},
            {_rampRate.name(), _rampRate.toString()},
            {_stepDelta.name(), _stepDelta.toString()}};
}

// Does nothing unless a ramp is running and not paused. Otherwise it makes one move under the
// lock, so no action can slip in between reading the level and writing it.
void DimmingImpl::onTimer()
{
    Changes changes;
    {
        Kivo::FastMutex::ScopedLock lock(_mutex);
        if (!_isRamping.value() || _rampPaused.value())
            return;
        // Plain ints let the sum pass 100 and the difference fall below 0 without wrapping, which
        // the comparisons below need.
        int level = _light.level();
        const int target = _loadLevelTarget;
        const int rate = _rampRate.value();
        // The ramp moves by the rate and lands exactly on the target, which
        // it announces; a ramp already there just ends.
        if (level != target)
        {
            // At rate 20 from 50 to 100 the ticks give 70 and 90; the next would be 110, which is
            // not below the target, so the level becomes 100. Downwards from 30 to 0 they give 10,
            // then 0 in place of -10. At rate 0 the level stays put and the ramp keeps running.
            const bool up = level < target;
            const int next = up ? level + rate : level - rate;
            level = (up ? next < target : next > target) ? next : target;
            if (level == target)
                _loadLevelStatus.set(percentage(target), changes);
        }
        if (level == target)
            _isRamping.set(false, changes);
        _light.setLevel(percentage(level));
    }
    _announcer.announce(changes, this, _mutex);
}

} // namespace LightServices
