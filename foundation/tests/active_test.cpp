/*
 * Tests calls that run on another thread and hand their outcome back through an ActiveResult, and
 * loops that run until told to stop. Worker queues its calls on its own dispatcher thread and
 * records them; its hold call keeps that thread busy until the test opens a gate, which lets the
 * tests time out, cancel or stop while one call runs and others wait. A plain struct checks the
 * default starter, and Looper checks Activity. State shared between the threads is atomic or
 * behind a mutex.
 */
#include "kivo/activedispatcher.h"
#include "kivo/activemethod.h"
#include "kivo/activity.h"
#include "kivo/basicevent.h"
#include "kivo/delegate.h"
#include "kivo/thread.h"
#include "kivo/testsupport/waituntil.h"
#include "kivo/void.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace Kivo;
using Kivo::Test::waitUntil;

namespace {

// A dispatcher with active methods that record where and in what order they
// ran, fail on request, or hold until the test opens a gate.
class Worker : public ActiveDispatcher
{
public:
    // Names the starter explicitly so that calls go to the dispatcher's own thread; with the
    // starter left out, as in ActiveMethodTest, they run on the pool.
    template <class R, class A>
    using Method = ActiveMethod<R, A, Worker, ActiveStarter<ActiveDispatcher>>;

    Worker()
        : echo(this, &Worker::echoImpl), fail(this, &Worker::failImpl), hold(this, &Worker::holdImpl),
          _inCall(0), _maxInCall(0), _holding(false), _gateOpen(false)
    {
    }
    // Ends the dispatcher before the members its calls use go.
    ~Worker() override
    {
        // The gate opens first because stop() waits for the running call, and a call inside
        // holdImpl returns early only once the gate is open.
        openGate();
        stop();
    }

    Method<std::string, std::string> echo;
    Method<Void, std::string> fail;
    Method<int, int> hold;

    std::vector<std::string> calls()
    {
        // Returns a copy made under the lock, so the test can compare it while the dispatcher
        // thread goes on recording.
        std::lock_guard<std::mutex> lock(_mutex);
        return _calls;
    }
    std::vector<std::thread::id> threads()
    {
        std::lock_guard<std::mutex> lock(_mutex);
        return _threads;
    }
    int maxInCall() const { return _maxInCall; }
    bool holding() const { return _holding; }
    void openGate() { _gateOpen = true; }

private:
    void enter(const std::string& call)
    {
        int now = ++_inCall;
        if (now > _maxInCall)
            _maxInCall = now;
        // One lock covers both appends, so entries with the same index in _calls and _threads
        // belong to the same call.
        std::lock_guard<std::mutex> lock(_mutex);
        _calls.push_back(call);
        _threads.push_back(std::this_thread::get_id());
    }
    void leave() { --_inCall; }

    std::string echoImpl(const std::string& text)
    {
        enter(text);
        // Yields while the call still counts as inside, which gives a second thread, if there were
        // one, a chance to overlap and show in maxInCall().
        std::this_thread::yield();
        leave();
        return "echo " + text;
    }

    // Throws one of three sorts by kind: an exception of the library, a standard one, or for other
    // text an int, which has no message to pass on.
    Void failImpl(const std::string& kind)
    {
        enter("fail " + kind);
        leave();
        if (kind == "library")
            throw NotFoundException("missing thing");
        if (kind == "standard")
            throw std::runtime_error("x");
        throw 42;
    }

    int holdImpl(const int& value)
    {
        // Recorded before _holding is set, so a test that has seen holding() return true also
        // finds "hold" in calls().
        enter("hold");
        _holding = true;
        EXPECT_TRUE(waitUntil([this] { return _gateOpen.load(); }));
        leave();
        return value * 2;
    }

    std::atomic<int> _inCall;
    std::atomic<int> _maxInCall;
    std::atomic<bool> _holding;
    std::atomic<bool> _gateOpen;
    std::mutex _mutex;
    std::vector<std::string> _calls;
    std::vector<std::thread::id> _threads;
};

const long WAIT_LIMIT = 10000; // milliseconds; results arrive long before

} // namespace

// Queues twenty calls before it waits for the first, so order and overlap are tested with a filled
// queue.
TEST(ActiveDispatcherTest, CallsRunInOrderOneAtATimeOnItsThread)
{
    Worker worker;
    std::vector<ActiveResult<std::string>> results;
    std::vector<std::string> expected;
    for (int i = 0; i < 20; ++i)
    {
        expected.push_back(std::to_string(i));
        results.push_back(worker.echo(expected.back()));
    }
    for (int i = 0; i < 20; ++i)
    {
        results[i].wait(WAIT_LIMIT);
        EXPECT_TRUE(results[i].available());
        EXPECT_FALSE(results[i].failed());
        EXPECT_EQ(results[i].data(), "echo " + expected[i]);
    }
    EXPECT_EQ(worker.calls(), expected);
    // One call inside at a time keeps the highest count at 1, although up to twenty were queued.
    EXPECT_EQ(worker.maxInCall(), 1);
    const std::vector<std::thread::id> threads = worker.threads();
    for (const std::thread::id& id : threads)
    {
        EXPECT_EQ(id, threads.front());
        EXPECT_NE(id, std::this_thread::get_id());
    }
}

TEST(ActiveDispatcherTest, ResultCarriesTheExceptionAndTheDispatcherGoesOn)
{
    // A library exception keeps its class and message. The others arrive as UnhandledException,
    // with the what() text "x" for the runtime_error and a fixed text for the int.
    const struct
    {
        const char* kind;
        std::string className;
        std::string message;
    } cases[] = {
        {"library", "Kivo::NotFoundException", "missing thing"},
        {"standard", "Kivo::UnhandledException", "x"},
        {"other", "Kivo::UnhandledException", "unknown exception"},
    };
    Worker worker;
    for (const auto& c : cases)
    {
        ActiveResult<Void> result = worker.fail(c.kind);
        result.wait(WAIT_LIMIT);
        ASSERT_TRUE(result.failed()) << c.kind;
        EXPECT_EQ(result.exception()->className(), c.className);
        EXPECT_EQ(result.error(), c.message);
        EXPECT_THROW(result.data(), Exception);
        // The next call still runs.
        ActiveResult<std::string> next = worker.echo("next");
        next.wait(WAIT_LIMIT);
        EXPECT_EQ(next.data(), "echo next");
    }
    // Catching NotFoundException here shows that data() throws the concrete type again, not just
    // the base class Exception checked above.
    try
    {
        ActiveResult<Void> result = worker.fail("library");
        result.wait(WAIT_LIMIT);
        result.data();
        FAIL() << "no exception";
    }
    catch (const NotFoundException& exc)
    {
        EXPECT_EQ(exc.message(), "missing thing");
    }
}

TEST(ActiveDispatcherTest, UnfinishedResultTimesOutAndHasNoData)
{
    Worker worker;
    ActiveResult<int> held = worker.hold(21);
    // Once the call is known to hold, its result cannot become available before the gate opens, so
    // the short waits below must run out.
    ASSERT_TRUE(waitUntil([&] { return worker.holding(); }));
    EXPECT_FALSE(held.available());
    // tryWait() reports a timeout by returning false, while wait() reports the same timeout by
    // throwing.
    EXPECT_FALSE(held.tryWait(10));
    EXPECT_THROW(held.wait(10), TimeoutException);
    EXPECT_THROW(held.data(), InvalidAccessException);
    worker.openGate();
    held.wait(WAIT_LIMIT);
    EXPECT_EQ(held.data(), 42);
}

TEST(ActiveDispatcherTest, CancelLetsTheRunningCallFinishAndFailsTheQueuedOnes)
{
    Worker worker;
    ActiveResult<int> running = worker.hold(1);
    // The first call must be running before the others are queued; one still in the queue would be
    // dropped by cancel() as well.
    ASSERT_TRUE(waitUntil([&] { return worker.holding(); }));
    ActiveResult<std::string> queued1 = worker.echo("dropped 1");
    ActiveResult<std::string> queued2 = worker.echo("dropped 2");
    worker.cancel();
    // A dropped call's waiter is released at once, with the failure.
    for (ActiveResult<std::string>* pResult : {&queued1, &queued2})
    {
        // The gate is still closed here, so these waiters are released while the running call
        // continues.
        EXPECT_TRUE(pResult->tryWait(WAIT_LIMIT));
        EXPECT_TRUE(pResult->failed());
        EXPECT_EQ(pResult->error(), "active method cancelled");
    }
    worker.openGate();
    running.wait(WAIT_LIMIT);
    EXPECT_EQ(running.data(), 2);

    // cancel() empties the queue but does not end the dispatcher: a later call runs, and the
    // record holds no dropped call.
    ActiveResult<std::string> after = worker.echo("after");
    after.wait(WAIT_LIMIT);
    EXPECT_EQ(after.data(), "echo after");
    EXPECT_EQ(worker.calls(), (std::vector<std::string>{"hold", "after"}));
}

TEST(ActiveDispatcherTest, StopFinishesTheRunningCallAndNeverHangsAWaiter)
{
    Worker worker;
    ActiveResult<int> running = worker.hold(5);
    ASSERT_TRUE(waitUntil([&] { return worker.holding(); }));
    ActiveResult<std::string> queued = worker.echo("dropped");
    // stop() needs a thread of its own: it blocks until the held call returns, and this thread
    // still has to open the gate.
    std::thread stopper([&] { worker.stop(); });
    EXPECT_TRUE(queued.tryWait(WAIT_LIMIT));
    EXPECT_EQ(queued.error(), "active method cancelled");
    worker.openGate();
    stopper.join();
    // No wait is needed before data(): after the join stop() has returned, so the held call has
    // finished with 5 * 2 = 10.
    EXPECT_EQ(running.data(), 10);

    // Nothing runs a call made after stop(): its waiter is released at once.
    ActiveResult<std::string> late = worker.echo("late");
    EXPECT_TRUE(late.tryWait(WAIT_LIMIT));
    EXPECT_TRUE(late.failed());
    EXPECT_EQ(worker.calls(), std::vector<std::string>{"hold"});
}

TEST(ActiveDispatcherTest, DroppedResultDoesNotCancelAndIdleDispatcherEndsPromptly)
{
    Worker worker;
    worker.echo("unwatched"); // result dropped at once
    // Calls run in order, so once this one is done the unwatched one before it has run too,
    // without anyone holding its result.
    ActiveResult<std::string> watched = worker.echo("watched");
    watched.wait(WAIT_LIMIT);
    EXPECT_EQ(worker.calls(), (std::vector<std::string>{"unwatched", "watched"}));

    Worker idle; // destroyed at the end of the test without any call
}

TEST(ActiveMethodTest, DefaultStarterRunsOnThePool)
{
    struct Owner
    {
        // Atomic because the pool thread writes it and the test thread reads it.
        std::atomic<bool> onOtherThread{false};
        int square(const int& n)
        {
            // A non-null current Thread is taken as the sign that the call runs on a thread of the
            // library.
            onOtherThread = Thread::current() != nullptr;
            return n * n;
        }
    } owner;
    ActiveMethod<int, int, Owner> square(&owner, &Owner::square);
    ActiveResult<int> result = square(9);
    result.wait(WAIT_LIMIT);
    EXPECT_EQ(result.data(), 81);
    EXPECT_TRUE(owner.onOtherThread);

    using Method = ActiveMethod<int, int, Owner>;
    // A null owner is refused when the method object is built, not at the first call.
    EXPECT_THROW(Method(nullptr, &Owner::square), NullPointerException);
}

namespace {

class Looper
{
public:
    Looper() : rounds(0), activity(this, &Looper::loop) {}

    std::atomic<int> rounds;
    // Last, so its destructor stops the loop before what the loop uses goes.
    Activity<Looper> activity;

    // Public so that the null-owner test can name a member function; loop() is private and out of
    // its reach.
    void idle() {}

private:
    void loop()
    {
        // The loop has to poll isStopped() itself. With a sleep of one millisecond per round it
        // notices a stop soon.
        while (!activity.isStopped())
        {
            ++rounds;
            Thread::sleep(1);
        }
    }
};

} // namespace

TEST(ActivityTest, RunsUntilStoppedAndCanRunAgain)
{
    Looper looper;
    // An activity that was never started counts as stopped and as not running.
    EXPECT_TRUE(looper.activity.isStopped());
    EXPECT_FALSE(looper.activity.isRunning());
    for (int round = 0; round < 2; ++round)
    {
        // The count goes on from the first pass, so only a rise above this value proves that the
        // restarted loop runs.
        int before = looper.rounds;
        looper.activity.start();
        looper.activity.start(); // already running: nothing happens
        EXPECT_TRUE(looper.activity.isRunning());
        EXPECT_TRUE(waitUntil([&] { return looper.rounds > before; }));
        looper.activity.stop();
        // stop() only asks the loop to end; wait() returns once it has, which is why the count may
        // be compared afterwards.
        looper.activity.wait(WAIT_LIMIT);
        EXPECT_FALSE(looper.activity.isRunning());
        int after = looper.rounds;
        // Long enough for several more rounds if the loop were still running.
        Thread::sleep(5);
        EXPECT_EQ(looper.rounds, after);
    }
    looper.activity.start(); // the destructor stops and waits

    using LooperActivity = Activity<Looper>;
    EXPECT_THROW(LooperActivity(nullptr, &Looper::idle), NullPointerException);
}

TEST(ActivityTest, DestroyingRightAfterTheEndIsSafe)
{
    // The pool thread must be completely done with the activity before the
    // destructor's wait returns; under the sanitizers a premature return
    // shows as a use after free or a race.
    for (int i = 0; i < 200; ++i)
    {
        auto pLooper = std::make_unique<Looper>();
        pLooper->activity.start();
        // No wait() follows, so the destructor run by reset() has to do the waiting.
        pLooper->activity.stop();
        pLooper.reset();
    }
}
