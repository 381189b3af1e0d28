#ifndef LAMPDEMO_LIGHTSERVICES_DIMMINGIMPL_H
#define LAMPDEMO_LIGHTSERVICES_DIMMINGIMPL_H

#include "lightservices/dimmablelight.h"
#include "lightservices/eventedvariable.h"

#include "kivo/upnp/gena/stateprovider.h"
#include "kivo/util/timer.h"
#include "rudov/lampdevice/dimming.h"

namespace LightServices
{

// The lamp's level: steps, and ramps that move it by the ramp rate on
// every tick of a timer. The load level status is announced only when a
// step or a ramp arrives.
class DimmingImpl : public RUdOV::LampDevice::Dimming, public Kivo::UPnP::GENA::StateProvider
{
public:
    static const std::string ON_EFFECT_DEFAULT;
    static const std::string ON_EFFECT_LAST_SETTING;
    static const std::string ON_EFFECT_LEVEL;

    // Ticks every tickMilliseconds, first after one interval.
    explicit DimmingImpl(DimmableLight& light, long tickMilliseconds = 1000);
    ~DimmingImpl() override;

    void getIsRamping(bool& retIsRamping) override;
    void getLoadLevelStatus(Kivo::UInt8& retLoadlevelStatus) override;
    void getLoadLevelTarget(Kivo::UInt8& getLoadlevelTarget) override;
    void getOnEffectParameters(std::string& retOnEffect, Kivo::UInt8& retOnEffectLevel) override;
    void getRampPaused(bool& retRampPaused) override;
    void getRampRate(Kivo::UInt8& retRampRate) override;
    void getRampTime(Kivo::UInt32& retRampTime) override;
    void getStepDelta(Kivo::UInt8& retStepDelta) override;
    void pauseRamp() override;
    void resumeRamp() override;
    void setLoadLevelTarget(Kivo::UInt8 newLoadlevelTarget) override;
    void setOnEffect(const std::string& newOnEffect) override;
    void setOnEffectLevel(Kivo::UInt8 newOnEffectLevel) override;
    void setRampRate(Kivo::UInt8 newRampRate) override;
    void setStepDelta(Kivo::UInt8 newStepDelta) override;
    void startRampDown() override;
    void startRampToLevel(Kivo::UInt8 newLoadLevelTarget, Kivo::UInt32 newRampTime) override;
    void startRampUp() override;
    void stepDown() override;
    void stepUp() override;
    void stopRamp() override;

    std::vector<std::pair<std::string, std::string>> provideState() override;

    // One ramp tick; the timer calls it.
    void onTimer();

private:
    // Runs change under the lock after tracing the action, then announces
    // what it changed.
    template <class Change> void act(const char* action, Change change);
    void step(int direction, Changes& changes);

    EventedVariable<bool> _isRamping;
    EventedVariable<Kivo::UInt8> _loadLevelStatus;
    EventedVariable<bool> _rampPaused;
    EventedVariable<Kivo::UInt8> _rampRate;
    EventedVariable<Kivo::UInt8> _stepDelta;
    Kivo::UInt8 _loadLevelTarget;
    Kivo::UInt8 _onEffectLevel;
    std::string _onEffect;
    DimmableLight& _light;
    Kivo::Logger& _logger;
    Kivo::FastMutex _mutex;
    Announcer _announcer;
    // Last, so that it stops first: no tick runs on a half-destroyed object.
    Kivo::Util::Timer _timer;
};

} // namespace LightServices

#endif
