/*
 * Puts a known device behind the skeletons and a recorder behind the proxies' events. A call on a
 * fake first goes to called(), which notes it and throws the failure if one is set; out-arguments,
 * state and change events come after that. A failed call therefore leaves the caller's values
 * alone and fires nothing. FakeDimming keeps no state, while FakeSwitchPower remembers the power
 * it was last given. Heard is filled through its delegate and read by the test, under one mutex.
 */
#ifndef RUDOV_LAMPDEVICE_TESTS_FAKELIGHT_H
#define RUDOV_LAMPDEVICE_TESTS_FAKELIGHT_H

// Device implementations of the lighting services for the tests: they
// answer from fixed values, note each call, and fail on request. Setting
// the power or the load level target fires the matching change, as a
// light would. Heard keeps what a proxy's event told.

#include "kivo/delegate.h"
#include "kivo/mutex.h"
#include "kivo/testsupport/calllog.h"
#include "rudov/lampdevice/dimming.h"
#include "rudov/lampdevice/switchpower.h"

#include <atomic>
#include <string>
#include <vector>

namespace RUdOV
{
namespace LampDevice
{
namespace Test
{

// What every getter of the fakes answers.
const bool FAKE_BOOL = true;
// The same for all level getters, so an exchange of two of them shows in the noted calls and not
// in the value.
const Kivo::UInt8 FAKE_LEVEL = 42;
// Larger than 255, so a time squeezed into eight bits would come back as 220 and be noticed.
const Kivo::UInt32 FAKE_TIME = 1500;
const std::string FAKE_EFFECT = "LastSetting";

// These overloads give the spelling used in noted calls and journals. Pass a std::string for text:
// a string literal would choose this overload, since a pointer converts to bool first.
inline std::string text(bool value)
{
    return value ? "true" : "false";
}
// to_string promotes the small integer, so 42 becomes "42" and not the character with that code.
inline std::string text(Kivo::UInt8 value)
{
    return std::to_string(value);
}
inline std::string text(Kivo::UInt32 value)
{
    return std::to_string(value);
}
inline std::string text(const std::string& value)
{
    return value;
}

class FakeDimming : public Dimming, public Kivo::Test::CallLog
{
public:
    void getIsRamping(bool& value) override { answer("getIsRamping", value, FAKE_BOOL); }
    void getLoadLevelStatus(Kivo::UInt8& value) override { answer("getLoadLevelStatus", value, FAKE_LEVEL); }
    void getLoadLevelTarget(Kivo::UInt8& value) override { answer("getLoadLevelTarget", value, FAKE_LEVEL); }
    // Two out-arguments but one noted call. The level is set after answer(), so a failure leaves
    // both untouched.
    void getOnEffectParameters(std::string& effect, Kivo::UInt8& level) override
    {
        answer("getOnEffectParameters", effect, FAKE_EFFECT);
        level = FAKE_LEVEL;
    }
    void getRampPaused(bool& value) override { answer("getRampPaused", value, FAKE_BOOL); }
    void getRampRate(Kivo::UInt8& value) override { answer("getRampRate", value, FAKE_LEVEL); }
    void getRampTime(Kivo::UInt32& value) override { answer("getRampTime", value, FAKE_TIME); }
    void getStepDelta(Kivo::UInt8& value) override { answer("getStepDelta", value, FAKE_LEVEL); }
    void pauseRamp() override { called("pauseRamp()"); }
    void resumeRamp() override { called("resumeRamp()"); }
    // The new level is told but not kept: after setting 40, getLoadLevelTarget still answers 42.
    void setLoadLevelTarget(Kivo::UInt8 level) override
    {
        called("setLoadLevelTarget(" + text(level) + ")");
        loadLevelStatusChanged(this, level);
    }
    void setOnEffect(const std::string& effect) override { called("setOnEffect(" + effect + ")"); }
    void setOnEffectLevel(Kivo::UInt8 level) override { called("setOnEffectLevel(" + text(level) + ")"); }
    void setRampRate(Kivo::UInt8 rate) override { called("setRampRate(" + text(rate) + ")"); }
    void setStepDelta(Kivo::UInt8 delta) override { called("setStepDelta(" + text(delta) + ")"); }
    void startRampDown() override { called("startRampDown()"); }
    void startRampToLevel(Kivo::UInt8 level, Kivo::UInt32 time) override
    {
        called("startRampToLevel(" + text(level) + "," + text(time) + ")");
    }
    void startRampUp() override { called("startRampUp()"); }
    void stepDown() override { called("stepDown()"); }
    void stepUp() override { called("stepUp()"); }
    void stopRamp() override { called("stopRamp()"); }

private:
    // T is deduced from both arguments, so a constant must have exactly the type of the
    // out-argument.
    template <class T> void answer(const std::string& method, T& out, const T& value)
    {
        called(method + "()");
        out = value;
    }
};

class FakeSwitchPower : public SwitchPower, public Kivo::Test::CallLog
{
public:
    void getStatus(bool& status) override
    {
        called("getStatus()");
        status = _status;
    }
    // The light switches at once, so target and status are the same value.
    void getTarget(bool& target) override
    {
        called("getTarget()");
        target = _status;
    }
    // The power is stored before the event, so a handler that asks back gets the new value. The
    // event fires even when the power stays the same.
    void setTarget(bool target) override
    {
        called("setTarget(" + text(target) + ")");
        _status = target;
        statusChanged(this, target);
    }

private:
    // Atomic because requests and the test may reach it from different threads. The light starts
    // switched on.
    std::atomic<bool> _status{FAKE_BOOL};
};

// The values a proxy's event fired with, and whether any came with a
// sender; filled on the listener's threads.
template <class T> class Heard
{
public:
    void onValue(const void* pSender, const T& value)
    {
        Kivo::FastMutex::ScopedLock lock(_mutex);
        _values.push_back(value);
        // Stays true once a single event came with a sender.
        _withSender = _withSender || pSender != nullptr;
    }
    // Returns a copy, so the caller can look through it while further events arrive.
    std::vector<T> values() const
    {
        Kivo::FastMutex::ScopedLock lock(_mutex);
        return _values;
    }
    bool withSender() const
    {
        Kivo::FastMutex::ScopedLock lock(_mutex);
        return _withSender;
    }
    // The delegate points to this object, which must live until the event can no longer fire.
    Kivo::Delegate<Heard, const T, true> delegate() { return {this, &Heard::onValue}; }

private:
    mutable Kivo::FastMutex _mutex;
    std::vector<T> _values;
    bool _withSender = false;
};

} // namespace Test
} // namespace LampDevice
} // namespace RUdOV

#endif
