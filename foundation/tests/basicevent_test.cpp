/*
 * Checks that events call their delegates in order, honour removal, disabling and exceptions, and
 * hand arguments through unchanged in kind. The typed fixture runs the same tests on both event
 * classes: receivers write to one shared log, and fire() empties that log, notifies and returns
 * what was written. Further tests use BasicEvent alone for delegate kinds, equality, constant
 * arguments, removal against a running call and asynchronous firing. Receivers and logs are held
 * by pointer or reference, so they are declared before the events that call them or live in the
 * same fixture.
 */
#include "kivo/basicevent.h"
#include "kivo/delegate.h"
#include "kivo/eventargs.h"
#include "kivo/fifoevent.h"
#include "kivo/functiondelegate.h"
#include "kivo/testsupport/waituntil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace Kivo;
using Kivo::Test::waitUntil;

namespace {

using Log = std::vector<std::string>;

// A receiver that records each call in a shared log under its name.
class Receiver
{
public:
    Receiver(const std::string& name, Log& log) : _name(name), _log(log) {}

    void onEvent(const void*, int& value) { _log.push_back(_name + std::to_string(value)); }
    void onOther(const void*, int&) { _log.push_back(_name + "-other"); }
    void onValue(int& value) { _log.push_back(_name + "=" + std::to_string(value)); }

    Delegate<Receiver, int> delegate() { return Delegate<Receiver, int>(this, &Receiver::onEvent); }

private:
    std::string _name;
    Log& _log;
};

// Fires the event and returns what the receivers logged.
template <class E>
Log fire(E& event, Log& log, int value = 1)
{
    // Clearing first and returning a copy means each comparison sees the calls of one firing only.
    log.clear();
    event.notify(nullptr, value);
    return log;
}

} // namespace

template <class E>
class EventTest : public testing::Test
{
protected:
    E event;
    Log log;
    Receiver a{"A", log}, b{"B", log}, c{"C", log};
};

using EventTypes = testing::Types<BasicEvent<int>, FIFOEvent<int>>;
TYPED_TEST_SUITE(EventTest, EventTypes);

TYPED_TEST(EventTest, DelegatesAreCalledInRegistrationOrder)
{
    EXPECT_TRUE(this->event.empty());
    EXPECT_EQ(fire(this->event, this->log), Log{}); // nobody registered

    this->event += this->a.delegate();
    this->event += this->b.delegate();
    this->event += this->c.delegate();
    this->event += this->a.delegate(); // twice: called twice
    EXPECT_EQ(fire(this->event, this->log, 7), (Log{"A7", "B7", "C7", "A7"}));

    // Removal goes by target, not by object identity, so a freshly built equal delegate will do.
    // A, B, C, A loses B, then the unknown onOther changes nothing, then the first A goes and C, A
    // remain.
    this->event -= this->b.delegate();
    this->event -= Delegate<Receiver, int>(&this->b, &Receiver::onOther); // never added
    this->event -= this->a.delegate();
    EXPECT_EQ(fire(this->event, this->log), (Log{"C1", "A1"}));

    this->event -= this->a.delegate();
    this->event -= this->c.delegate();
    EXPECT_TRUE(this->event.empty());
    EXPECT_EQ(fire(this->event, this->log), Log{});
}

TYPED_TEST(EventTest, DelegateRemovedDuringFiringIsNotCalledAfterwards)
{
    // C removes B (not yet called in this firing) and itself; the firing
    // goes on with the delegates after them.
    struct Remover
    {
        // A local struct cannot reach the fixture's this, so it is given pointers to what it
        // needs.
        TypeParam* pEvent;
        Receiver* pB;
        Log* pLog;
        void onEvent(const void*, int&)
        {
            pLog->push_back("remover");
            *pEvent -= pB->delegate();
            *pEvent -= Delegate<Remover, int>(this, &Remover::onEvent);
        }
    } remover{&this->event, &this->b, &this->log};

    this->event += this->a.delegate();
    this->event += Delegate<Remover, int>(&remover, &Remover::onEvent);
    this->event += this->b.delegate();
    this->event += this->c.delegate();
    // B was registered when the firing began, yet it must not be called once it has been removed.
    // C still is, although two entries vanished in front of it.
    EXPECT_EQ(fire(this->event, this->log), (Log{"A1", "remover", "C1"}));
    EXPECT_EQ(fire(this->event, this->log), (Log{"A1", "C1"}));
}

TYPED_TEST(EventTest, ExceptionFromADelegateEndsTheFiring)
{
    struct Thrower
    {
        void onEvent(const void*, int&) { throw std::runtime_error("delegate failed"); }
    } thrower;
    this->event += this->a.delegate();
    this->event += Delegate<Thrower, int>(&thrower, &Thrower::onEvent);
    this->event += this->b.delegate();
    int value = 1;
    EXPECT_THROW(this->event(nullptr, value), std::runtime_error);
    // A ran before the exception and B never did. The log was not cleared here, since the event is
    // called directly instead of through fire().
    EXPECT_EQ(this->log, Log{"A1"});
}

TYPED_TEST(EventTest, DisabledEventIgnoresFirings)
{
    this->event += this->a.delegate();
    this->event.disable();
    // Disabling keeps the registrations: after enable() A is called again without being added
    // anew.
    EXPECT_EQ(fire(this->event, this->log), Log{});
    this->event.enable();
    EXPECT_EQ(fire(this->event, this->log), Log{"A1"});
    this->event.clear();
    EXPECT_TRUE(this->event.empty());
}

namespace {

// Plain functions have no object to carry a log, so they share this one, and the test must clear
// it before firing.
Log gFunctionLog;
void withSender(const void* sender, int& value)
{
    gFunctionLog.push_back((sender ? "sender:" : "none:") + std::to_string(value));
}
void withoutSender(int& value)
{
    gFunctionLog.push_back("plain:" + std::to_string(value));
}

} // namespace

TEST(DelegateTest, KindsPassSenderAndArgumentsAndCompareByTarget)
{
    Log log;
    Receiver a("A", log), b("B", log);
    BasicEvent<int> event;
    // The false argument selects a target that takes the value alone, without a sender; all these
    // kinds can be registered with one event.
    event += Delegate<Receiver, int, false>(&a, &Receiver::onValue);
    event += FunctionDelegate<int>(&withSender);
    event += FunctionDelegate<int, false>(&withoutSender);
    int value = 5;
    gFunctionLog.clear();
    event.notify(&event, value);
    EXPECT_EQ(log, Log{"A=5"});
    EXPECT_EQ(gFunctionLog, (Log{"sender:5", "plain:5"}));

    const Delegate<Receiver, int> aEvent(&a, &Receiver::onEvent);
    const struct
    {
        // The temporaries in the braces bind straight to this reference member of an aggregate,
        // which extends their lives to that of the array.
        const AbstractDelegate<int>& other;
        bool equal;
    } cases[] = {
        {Delegate<Receiver, int>(&a, &Receiver::onEvent), true},
        {Delegate<Receiver, int>(&a, &Receiver::onOther), false},
        {Delegate<Receiver, int>(&b, &Receiver::onEvent), false},
        {FunctionDelegate<int>(&withSender), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(aEvent.equals(c.other), c.equal);
    EXPECT_TRUE(FunctionDelegate<int>(&withSender).equals(FunctionDelegate<int>(&withSender)));
    // Asked the other way round too, because each kind of delegate answers equals() itself.
    EXPECT_FALSE(FunctionDelegate<int>(&withSender).equals(aEvent));

    Delegate<Receiver, int> disabled(aEvent);
    // A disabled delegate reports false instead of calling its target, and no longer equals the
    // delegate it was copied from.
    disabled.disable();
    EXPECT_FALSE(disabled.notify(nullptr, value));
    EXPECT_FALSE(disabled.equals(aEvent));
}

TEST(DelegateTest, EventWithoutDataUsesEventArgs)
{
    struct Expiry
    {
        int count = 0;
        void onExpired(const EventArgs&) { ++count; }
    } expiry;
    BasicEvent<const EventArgs> expired;
    expired += Delegate<Expiry, const EventArgs, false>(&expiry, &Expiry::onExpired);
    EventArgs args;
    expired.notify(nullptr, args);
    expired(nullptr, args);
    // notify() and the call operator each reach the receiver once.
    EXPECT_EQ(expiry.count, 2);

    // Constant scalar arguments, as evented state variables use them.
    struct Flag
    {
        bool seen = false;
        void onChanged(const void*, const bool& value) { seen = value; }
    } flag;
    BasicEvent<const bool> changed;
    changed += Delegate<Flag, const bool>(&flag, &Flag::onChanged);
    const bool value = true;
    changed.notify(&changed, value);
    EXPECT_TRUE(flag.seen);
}

TEST(DelegateTest, RemovalWaitsForACallInProgress)
{
    // Once -= has returned on one thread, the receiver is not running on
    // another.
    struct Slow
    {
        std::atomic<bool> inCall{false};
        std::atomic<bool> release{false};
        std::mutex mutex;
        Log order;
        void onEvent(const void*, int&)
        {
            inCall = true;
            // Holds the call open until the test lets go, so the removal is sure to meet a call in
            // progress.
            while (!release)
                std::this_thread::yield();
            std::lock_guard<std::mutex> lock(mutex);
            order.push_back("call ended");
        }
    } slow;
    BasicEvent<int> event;
    event += Delegate<Slow, int>(&slow, &Slow::onEvent);
    std::thread firing([&] {
        int value = 0;
        event.notify(nullptr, value);
    });
    // The removal may start only after the call has; otherwise it could take the delegate away
    // before it was ever called.
    ASSERT_TRUE(waitUntil([&] { return slow.inCall.load(); }));
    std::atomic<bool> removing{false};
    std::thread remover([&] {
        // Set before -=, so it shows only that removal is about to begin. That is why a pause
        // follows the wait for it.
        removing = true;
        event -= Delegate<Slow, int>(&slow, &Slow::onEvent);
        std::lock_guard<std::mutex> lock(slow.mutex);
        slow.order.push_back("removed");
    });
    ASSERT_TRUE(waitUntil([&] { return removing.load(); }));
    // Give a faulty removal the time to finish ahead of the call.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    slow.release = true;
    firing.join();
    remover.join();
    // "call ended" can be logged only after the release, so a removal that returned early would
    // have put "removed" first.
    EXPECT_EQ(slow.order, (Log{"call ended", "removed"}));
    EXPECT_TRUE(event.empty());
}

TEST(DelegateTest, AsynchronousFiringReturnsTheArgumentsAsLeftByTheDelegates)
{
    struct Doubler
    {
        std::atomic<bool> onOtherThread{false};
        void onEvent(int& value)
        {
            onOtherThread = std::this_thread::get_id() != caller;
            value *= 2;
        }
        // Initialised when doubler is built, on the test's own thread, which gives onEvent the id
        // to compare with.
        std::thread::id caller = std::this_thread::get_id();
    } doubler;
    BasicEvent<int> event;
    event += Delegate<Doubler, int, false>(&doubler, &Doubler::onEvent);
    event += Delegate<Doubler, int, false>(&doubler, &Doubler::onEvent);
    // Both delegates work on the same value in turn: 3 becomes 6, then 12.
    ActiveResult<int> result = event.notifyAsync(nullptr, 3);
    result.wait(10000);
    EXPECT_EQ(result.data(), 12);
    EXPECT_TRUE(doubler.onOtherThread);

    event.disable();
    ActiveResult<int> ignored = event.notifyAsync(nullptr, 3);
    ignored.wait(10000);
    // A disabled event still yields a result that completes, holding the argument as it was
    // passed.
    EXPECT_EQ(ignored.data(), 3);
}
