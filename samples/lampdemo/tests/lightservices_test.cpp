// The light's services on their own: the state tables of steps, ramps,
// range errors, pause and resume, the state a new subscriber gets, and
// that no change is announced while the service's lock is held.

#include "lightservices/dimmingimpl.h"
#include "lightservices/switchpowerimpl.h"

#include "kivo/delegate.h"
#include "kivo/testsupport/waituntil.h"
#include "kivo/upnp/upnpexception.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>

using namespace LightServices;
using Lines = std::vector<std::string>;
using State = std::vector<std::pair<std::string, std::string>>;

namespace
{

// Notes "<variable>=<value>" for every event of the services.
class Announcements
{
public:
    // Subscribes to the same five variables that DimmingImpl::provideState() reports. The
    // callbacks also take the sender, which note() passes on to onAnnouncement. The delegates
    // refer to this object, so it has to exist whenever an event fires.
    void watch(DimmingImpl& dimming)
    {
        dimming.isRampingChanged +=
            Kivo::Delegate<Announcements, const bool, true>(this, &Announcements::isRamping);
        dimming.loadLevelStatusChanged +=
            Kivo::Delegate<Announcements, const Kivo::UInt8, true>(this, &Announcements::loadLevelStatus);
        dimming.rampPausedChanged +=
            Kivo::Delegate<Announcements, const bool, true>(this, &Announcements::rampPaused);
        dimming.rampRateChanged +=
            Kivo::Delegate<Announcements, const Kivo::UInt8, true>(this, &Announcements::rampRate);
        dimming.stepDeltaChanged +=
            Kivo::Delegate<Announcements, const Kivo::UInt8, true>(this, &Announcements::stepDelta);
    }
    void watch(SwitchPowerImpl& switchPower)
    {
        switchPower.statusChanged +=
            Kivo::Delegate<Announcements, const bool, true>(this, &Announcements::status);
    }
    // Swapping empties the list, so each call returns only what was announced since the one
    // before.
    Lines take()
    {
        Kivo::FastMutex::ScopedLock lock(_mutex);
        Lines lines;
        lines.swap(_lines);
        return lines;
    }
    // Run by every announcement, with the service as sender.
    std::function<void(const void*)> onAnnouncement;

private:
    void note(const void* pSender, const std::string& line)
    {
        // The hook runs before _mutex is taken. If it sets off another announcement, note() is
        // entered again and would deadlock on a lock already held.
        if (onAnnouncement)
            onAnnouncement(pSender);
        Kivo::FastMutex::ScopedLock lock(_mutex);
        _lines.push_back(line);
    }
    void isRamping(const void* s, const bool& v) { note(s, std::string("IsRamping=") + (v ? "1" : "0")); }
    void loadLevelStatus(const void* s, const Kivo::UInt8& v)
    {
        // to_string takes the UInt8 as a number: 90 gives "90", where appending it directly would
        // add the character Z.
        note(s, "LoadLevelStatus=" + std::to_string(v));
    }
    void rampPaused(const void* s, const bool& v) { note(s, std::string("RampPaused=") + (v ? "1" : "0")); }
    void rampRate(const void* s, const Kivo::UInt8& v) { note(s, "RampRate=" + std::to_string(v)); }
    void stepDelta(const void* s, const Kivo::UInt8& v) { note(s, "StepDelta=" + std::to_string(v)); }
    void status(const void* s, const bool& v) { note(s, std::string("Status=") + (v ? "1" : "0")); }

    // Guards _lines, since events may come from a timer's thread as well as from the test's own.
    Kivo::FastMutex _mutex;
    Lines _lines;
};

// A light whose ramp never ticks by itself: the test ticks it.
class Light : public ::testing::Test
{
protected:
    Light()
    {
        announcements.watch(dimming);
        announcements.watch(switchPower);
    }

    // What getters tell: level, target, load level status, ramping, paused.
    std::string state()
    {
        Kivo::UInt8 target = 0, status = 0;
        bool ramping = false, paused = false;
        dimming.getLoadLevelTarget(target);
        dimming.getLoadLevelStatus(status);
        dimming.getIsRamping(ramping);
        dimming.getRampPaused(paused);
        return "level " + std::to_string(light.level()) + " target " + std::to_string(target) + " status " +
               std::to_string(status) + (ramping ? " ramping" : "") + (paused ? " paused" : "");
    }

    // Declared before the services, which are built on it and so must be destroyed first.
    DimmableLight light;
    // The interval is far longer than any test runs, which leaves the direct calls of onTimer() as
    // the only ticks.
    DimmingImpl dimming{light, 3600 * 1000L};
    SwitchPowerImpl switchPower{light};
    Announcements announcements;
};

TEST_F(Light, ANewLightIsOffAtFullLevelAndTellsNewSubscribersSo)
{
    // The comparison covers the order of the pairs as well as their values.
    EXPECT_EQ((State{{"IsRamping", "0"},
                     {"LoadLevelStatus", "100"},
                     {"RampPaused", "0"},
                     {"RampRate", "20"},
                     {"StepDelta", "10"}}),
              dimming.provideState());
    EXPECT_EQ((State{{"Status", "0"}}), switchPower.provideState());
    EXPECT_FALSE(light.status());
    // The level is 100 although the light is off: being on and being bright are kept apart.
    EXPECT_EQ("level 100 target 100 status 100", state());
}

TEST_F(Light, SwitchingAnnouncesOnlyChanges)
{
    // Each pair holds the value to set and the events it must cause. Setting a value a second time
    // causes none.
    const std::vector<std::pair<bool, Lines>> steps = {
        {true, {"Status=1"}}, {true, {}}, {false, {"Status=0"}}, {false, {}}};
    for (const auto& step : steps)
    {
        switchPower.setTarget(step.first);
        EXPECT_EQ(step.second, announcements.take());
        // Both start as the opposite of what is expected, so a getter that wrote nothing would be
        // noticed.
        bool status = !step.first, target = !step.first;
        switchPower.getStatus(status);
        switchPower.getTarget(target);
        EXPECT_EQ(step.first, status);
        EXPECT_EQ(step.first, target);
        EXPECT_EQ(step.first, light.status());
    }
    // Switching leaves the level alone.
    EXPECT_EQ(100, light.level());
}

// One action and what follows it, from the state the previous rows left.
struct Row
{
    std::string name;
    // May be empty, for a row that only lets the ramp tick.
    std::function<void(DimmingImpl&)> action;
    int ticks;
    std::string state;
    // In the order of the events, those of the action before those of the ticks.
    Lines announced;
};

// Plays the rows in turn on one service, so a row's expected state depends on all rows before it
// and inserting or moving one changes what follows. The state comes through a callback because
// Light::state() is protected and out of reach for a free function.
void runRows(Light& fixture, DimmingImpl& dimming, Announcements& announcements, const std::vector<Row>& rows,
             const std::function<std::string()>& state)
{
    (void)fixture;
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        if (row.action)
            row.action(dimming);
        for (int i = 0; i < row.ticks; ++i)
            dimming.onTimer();
        EXPECT_EQ(row.state, state());
        // take() also clears the list, so the next row starts without this row's events.
        EXPECT_EQ(row.announced, announcements.take());
    }
}

TEST_F(Light, StepsStayWithinTheRangeAndAnnounceTheLevel)
{
    // A step that would leave 0 to 100 ends at the limit. With a delta of 95, 100 goes to 5, and
    // the next step down gives 0; plain UInt8 arithmetic would wrap 5 - 95 round to 166. A step
    // that leaves the level where it was, such as up at 100 or a delta of 0, announces no level.
    const std::vector<Row> rows = {
        {"down from 100",
         [](DimmingImpl& d) { d.stepDown(); },
         0,
         "level 90 target 90 status 90",
         {"LoadLevelStatus=90"}},
        {"up to 100",
         [](DimmingImpl& d) { d.stepUp(); },
         0,
         "level 100 target 100 status 100",
         {"LoadLevelStatus=100"}},
        {"up at 100", [](DimmingImpl& d) { d.stepUp(); }, 0, "level 100 target 100 status 100", {}},
        {"delta 95",
         [](DimmingImpl& d) { d.setStepDelta(95); },
         0,
         "level 100 target 100 status 100",
         {"StepDelta=95"}},
        {"down to 5",
         [](DimmingImpl& d) { d.stepDown(); },
         0,
         "level 5 target 5 status 5",
         {"LoadLevelStatus=5"}},
        {"down past 0",
         [](DimmingImpl& d) { d.stepDown(); },
         0,
         "level 0 target 0 status 0",
         {"LoadLevelStatus=0"}},
        {"delta 100",
         [](DimmingImpl& d) { d.setStepDelta(100); },
         0,
         "level 0 target 0 status 0",
         {"StepDelta=100"}},
        {"up from 0 by 100",
         [](DimmingImpl& d) { d.stepUp(); },
         0,
         "level 100 target 100 status 100",
         {"LoadLevelStatus=100"}},
        {"up past 100", [](DimmingImpl& d) { d.stepUp(); }, 0, "level 100 target 100 status 100", {}},
        {"delta 0 moves nothing",
         [](DimmingImpl& d) { d.setStepDelta(0), d.stepDown(); },
         0,
         "level 100 target 100 status 100",
         {"StepDelta=0"}},
    };
    runRows(*this, dimming, announcements, rows, [&] { return state(); });
}

// While a ramp runs, the light moves but the load level status keeps its old value. On arrival the
// new status is announced first and the end of ramping after it.
TEST_F(Light, RampsMoveByTheRateAndAnnounceOnlyTheirArrival)
{
    // At the initial rate of 20, four ticks take 100 to 20 and the fifth to 0. Paused ticks move
    // nothing; two after resuming give 40. With the target set to 50 the next tick stops there,
    // not at 60. Stopping pulls the target back to the current level, and a step cancels the ramp,
    // so the tick after it leaves 90 alone.
    const std::vector<Row> rows = {
        {"ramp down starts",
         [](DimmingImpl& d) { d.startRampDown(); },
         0,
         "level 100 target 0 status 100 ramping",
         {"IsRamping=1"}},
        {"four ticks", nullptr, 4, "level 20 target 0 status 100 ramping", {}},
        {"arrival", nullptr, 1, "level 0 target 0 status 0", {"LoadLevelStatus=0", "IsRamping=0"}},
        {"a tick without a ramp", nullptr, 1, "level 0 target 0 status 0", {}},
        {"ramp up, paused",
         [](DimmingImpl& d) { d.pauseRamp(), d.startRampUp(); },
         2,
         "level 0 target 100 status 0 ramping paused",
         {"RampPaused=1", "IsRamping=1"}},
        {"paused again",
         [](DimmingImpl& d) { d.pauseRamp(); },
         0,
         "level 0 target 100 status 0 ramping paused",
         {}},
        {"resumed",
         [](DimmingImpl& d) { d.resumeRamp(); },
         2,
         "level 40 target 100 status 0 ramping",
         {"RampPaused=0"}},
        {"redirected",
         [](DimmingImpl& d) { d.setLoadLevelTarget(50); },
         1,
         "level 50 target 50 status 50",
         {"LoadLevelStatus=50", "IsRamping=0"}},
        {"stop without a ramp", [](DimmingImpl& d) { d.stopRamp(); }, 0, "level 50 target 50 status 50", {}},
        {"rate 0 never arrives",
         [](DimmingImpl& d) { d.setRampRate(0), d.startRampUp(); },
         3,
         "level 50 target 100 status 50 ramping",
         {"RampRate=0", "IsRamping=1"}},
        {"stopped", [](DimmingImpl& d) { d.stopRamp(); }, 0, "level 50 target 50 status 50", {"IsRamping=0"}},
        {"rate 100 lands on the target",
         [](DimmingImpl& d) { d.setRampRate(100), d.startRampUp(); },
         1,
         "level 100 target 100 status 100",
         {"RampRate=100", "IsRamping=1", "LoadLevelStatus=100", "IsRamping=0"}},
        {"a step ends a ramp",
         [](DimmingImpl& d) { d.startRampDown(), d.stepDown(); },
         1,
         "level 90 target 90 status 90",
         {"IsRamping=1", "IsRamping=0", "LoadLevelStatus=90"}},
    };
    runRows(*this, dimming, announcements, rows, [&] { return state(); });
}

TEST_F(Light, OutOfRangeValuesAreRefusedWithTheirCodesAndChangeNothing)
{
    struct Refusal
    {
        std::function<void(DimmingImpl&)> action;
        int code;
        std::string message;
    };
    // 101 is the first value past the range and 255 the largest a UInt8 holds. Effect names are
    // matched by case: "default" is refused here, while "Default" is accepted further down. In
    // UPnP, 402 stands for invalid arguments and 602 for an optional action that is not
    // implemented.
    const std::vector<Refusal> refusals = {
        {[](DimmingImpl& d) { d.setLoadLevelTarget(101); }, 402, "newLoadlevelTarget must be <= 100"},
        {[](DimmingImpl& d) { d.setOnEffectLevel(255); }, 402, "newOnEffectLevel must be <= 100"},
        {[](DimmingImpl& d) { d.setRampRate(101); }, 402, "newRampRate must be <= 100"},
        {[](DimmingImpl& d) { d.setStepDelta(200); }, 402, "newStepDelta must be <= 100"},
        {[](DimmingImpl& d) { d.setOnEffect("default"); }, 402, "invalid value for newOnEffect"},
        {[](DimmingImpl& d) { d.startRampToLevel(50, 1000); }, 602, "StartRampToLevel"},
    };
    for (const Refusal& refusal : refusals)
    {
        SCOPED_TRACE(refusal.message);
        try
        {
            refusal.action(dimming);
            // Reached only if the action did not throw. The failure is not fatal, so the remaining
            // rows still run.
            ADD_FAILURE() << "accepted";
        }
        catch (const Kivo::UPnP::UPnPException& exc)
        {
            EXPECT_EQ(refusal.code, exc.code());
            EXPECT_EQ(refusal.message, exc.message());
        }
        EXPECT_EQ("level 100 target 100 status 100", state());
    }
    EXPECT_EQ((State{{"IsRamping", "0"},
                     {"LoadLevelStatus", "100"},
                     {"RampPaused", "0"},
                     {"RampRate", "20"},
                     {"StepDelta", "10"}}),
              dimming.provideState());
    EXPECT_TRUE(announcements.take().empty());

    // The on effect: "Default" is stored as the level effect.
    const std::vector<std::pair<std::string, std::string>> effects = {
        {"LastSetting", "LastSetting"}, {"Default", "OnEffectLevel"}, {"OnEffectLevel", "OnEffectLevel"}};
    for (const auto& effect : effects)
    {
        dimming.setOnEffect(effect.first);
        // Set after the effect to show that the two are independent: storing a level of 60 leaves
        // "LastSetting" in place.
        dimming.setOnEffectLevel(60);
        std::string stored;
        Kivo::UInt8 level = 0;
        dimming.getOnEffectParameters(stored, level);
        EXPECT_EQ(effect.second, stored);
        EXPECT_EQ(60, level);
    }
    // 100 itself is within the range. The light already stands there, so no ramp time remains;
    // rampTime starts at 1 to show that the getter really writes the 0.
    dimming.setLoadLevelTarget(100);
    Kivo::UInt32 rampTime = 1;
    dimming.getRampTime(rampTime);
    EXPECT_EQ(0u, rampTime);
}

TEST_F(Light, AnnouncementsRunWithoutTheServiceLock)
{
    // An announcement that calls back into the service would deadlock if
    // it ran under the lock; one on another thread would wait for it.
    announcements.onAnnouncement = [&](const void* pSender)
    {
        // pSender is a bare address, so it is compared with that of the base class part, which can
        // differ from the address of the whole object.
        EXPECT_TRUE(pSender == static_cast<RUdOV::LampDevice::Dimming*>(&dimming) ||
                    pSender == static_cast<RUdOV::LampDevice::SwitchPower*>(&switchPower));
        std::thread reader(
            [&]
            {
                Kivo::UInt8 level = 0;
                dimming.getLoadLevelStatus(level);
                switchPower.provideState();
            });
        // The announcement waits for the reader. If the service still held its lock, neither could
        // go on and the test would hang here instead of reporting a failure.
        reader.join();
    };
    dimming.stepDown();
    switchPower.setTarget(true);
    dimming.startRampUp();
    // One tick is enough: 90 plus the rate of 20 is cut off at the target of 100, which ends the
    // ramp.
    dimming.onTimer();
    EXPECT_EQ((Lines{"LoadLevelStatus=90", "Status=1", "IsRamping=1", "LoadLevelStatus=100", "IsRamping=0"}),
              announcements.take());
}

TEST(LightRamp, TheTimerDrivesTheRamp)
{
    // Declared first so that it outlives the service whose timer moves it.
    DimmableLight light;
    DimmingImpl dimming(light, 10);
    // Two ticks reach the end: 100, 50, 0.
    dimming.setRampRate(50);
    dimming.startRampDown();
    EXPECT_TRUE(Kivo::Test::waitUntil(
        [&]
        {
            // Starts as true, so a getter that wrote nothing would not pass for an arrival.
            bool ramping = true;
            dimming.getIsRamping(ramping);
            return !ramping;
        }));
    EXPECT_EQ(0, light.level());
}

} // namespace
