/*
 * Runs real timers and checks when, how often and whether their tasks run. A recording task notes
 * its runs on the timer thread while the test thread polls the count; a gate holds the timer
 * thread inside a task so that requests pile up in a known order. Since a timer runs its tasks one
 * after another on one thread, tests prove that something did not run by waiting for a marker task
 * due later. Delays and intervals are in milliseconds, arithmetic on timestamps is in
 * microseconds.
 */
#include "kivo/errorhandler.h"
#include "kivo/event.h"
#include "kivo/exception.h"
#include "kivo/mutex.h"
#include "kivo/testsupport/steppedclock.h"
#include "kivo/testsupport/waituntil.h"
#include "kivo/thread.h"
#include "kivo/util/timer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <stdexcept>
#include <vector>

using namespace Kivo;
using namespace Kivo::Util;
using Kivo::Test::waitUntil;

namespace
{

// A task that records the start and end of each run and does whatever the
// test gives it to do.
class RecordingTask : public TimerTask
{
public:
    using Ptr = AutoPtr<RecordingTask>;
    using Body = std::function<void(RecordingTask&)>;

    explicit RecordingTask(Body body = Body()) : _body(std::move(body)) {}

    // The run is counted before the body is called, so the body sees its own number in runs(), and
    // a test that sees the count rise knows only that the run has begun. A body that throws leaves
    // a start without an end.
    void run() override
    {
        {
            // The inner block releases the mutex before the body runs, so that starts() can be
            // read while a body blocks and the second lock below does not meet the first.
            FastMutex::ScopedLock lock(_mutex);
            _starts.push_back(Timestamp());
        }
        ++_runs;
        if (_body)
            _body(*this);
        FastMutex::ScopedLock lock(_mutex);
        _ends.push_back(Timestamp());
    }

    int runs() const { return _runs; }
    std::vector<Timestamp> starts() const
    {
        FastMutex::ScopedLock lock(_mutex);
        return _starts;
    }
    std::vector<Timestamp> ends() const
    {
        FastMutex::ScopedLock lock(_mutex);
        return _ends;
    }

private:
    Body _body;
    std::atomic<int> _runs{0};
    // Guards the two vectors, which the timer thread extends while the test thread copies them;
    // mutable because the accessors are const.
    mutable FastMutex _mutex;
    std::vector<Timestamp> _starts;
    std::vector<Timestamp> _ends;
};

// Holds the timer thread inside a task until the test opens the gate.
struct Gate
{
    Event entered{false};
    Event open{false};
    // The task keeps a pointer to this gate, so the gate must outlive any timer that may still run
    // the task.
    RecordingTask::Ptr task()
    {
        return new RecordingTask(
            [this](RecordingTask&)
            {
                entered.set();
                open.wait();
            });
    }
};

// Returns false when the count is not reached in time. A true result does not mean that the last
// run has finished; a waiting cancel is needed for that.
bool runsReach(const RecordingTask::Ptr& pTask, int count)
{
    return waitUntil([&] { return pTask->runs() >= count; });
}

// Counts what reaches the error handler.
class CountingHandler : public ErrorHandler
{
public:
    void onException(const Exception&) override { ++kivo; }
    void onException(const std::exception&) override { ++standard; }
    void onUnknownException() override { ++unknown; }
    // Atomic because the timer thread counts while the test thread may read.
    std::atomic<int> kivo{0}, standard{0}, unknown{0};
};

const long LONG_AGO = 3600 * 1000; // milliseconds

} // namespace

TEST(TimerTest, OneShotRunsOnceAtOrAfterItsTime)
{
    using Schedule = std::function<Timestamp(Timer&, TimerTask::Ptr)>;
    // Each schedule function returns the due time it used, which the loop compares with the
    // recorded execution time.
    struct Case
    {
        const char* what;
        Schedule schedule;
    };
    const Case cases[] = {
        {"at a time ahead",
         [](Timer& t, TimerTask::Ptr p)
         {
             Timestamp due = Timestamp() + 30000;
             t.schedule(p, due);
             return due;
         }},
        {"at a time in the past",
         [](Timer& t, TimerTask::Ptr p)
         {
             Timestamp due = Timestamp() - 5000000;
             t.schedule(p, due);
             return due;
         }},
        {"before the epoch",
         [](Timer& t, TimerTask::Ptr p)
         {
             t.schedule(p, Timestamp(-1000));
             return Timestamp(-1000);
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Timer timer;
        RecordingTask::Ptr pTask = new RecordingTask;
        // The zero timestamp stands for a task that has never run.
        EXPECT_EQ(pTask->lastExecution(), Timestamp(0));
        Timestamp due = c.schedule(timer, pTask);
        ASSERT_TRUE(runsReach(pTask, 1));
        EXPECT_GE(pTask->lastExecution(), due);
        // The timer notes the execution time before it calls run(), so it cannot be later than the
        // start the task records itself.
        EXPECT_LE(pTask->lastExecution(), pTask->starts().at(0));
        // Leaves time for an unwanted second run to show.
        Thread::sleep(50);
        EXPECT_EQ(pTask->runs(), 1);
    }
}

TEST(TimerTest, ZeroAndNegativeDelaysAndIntervalsRunBackToBack)
{
    for (long value : {0L, -50L})
    {
        Timer timer;
        // Both tasks compete for the one thread without any pause between runs; each reaching 20
        // shows that neither starves the other.
        RecordingTask::Ptr pDelay = new RecordingTask;
        RecordingTask::Ptr pRate = new RecordingTask;
        timer.schedule(pDelay, value, value);
        timer.scheduleFixedRate(pRate, value, value);
        EXPECT_TRUE(runsReach(pDelay, 20));
        EXPECT_TRUE(runsReach(pRate, 20));
        pDelay->cancel();
        pRate->cancel();
    }
}

// A run never starts before its due time: fixed delay counts from the end of
// the previous run, fixed rate from the first due time.
TEST(TimerTest, FixedDelayAndFixedRateKeepTheirSchedules)
{
    const long interval = 40;
    const long work = 25;
    auto body = [](RecordingTask&) { Thread::sleep(work); };
    Timer timer;
    RecordingTask::Ptr pDelay = new RecordingTask(body);
    RecordingTask::Ptr pRate = new RecordingTask(body);
    // Starting 20 ms ahead lets both tasks be queued before the first one is due.
    const Timestamp first = Timestamp() + 20000;
    timer.schedule(pDelay, first, interval);
    timer.scheduleFixedRate(pRate, first, interval);
    ASSERT_TRUE(runsReach(pDelay, 4));
    ASSERT_TRUE(runsReach(pRate, 4));
    pDelay->cancel();
    pRate->cancel();
    // The fourth run may still be in progress; waiting for the timer thread makes the records
    // final before they are copied.
    timer.cancel(true);

    std::vector<Timestamp> delayStarts = pDelay->starts(), delayEnds = pDelay->ends();
    std::vector<Timestamp> rateStarts = pRate->starts();
    // Only lower bounds are checked. Two tasks of 25 ms on one thread need 50 ms per round, more
    // than the 40 ms interval, so runs come late as a matter of course. For fixed rate, run 2 may
    // not start before first + 80 ms, however late run 1 was.
    for (std::size_t i = 1; i < 4; ++i)
    {
        EXPECT_GE(delayStarts[i] - delayEnds[i - 1], interval * 1000) << "run " << i;
        EXPECT_GE(rateStarts[i] - first, Timestamp::TimeDiff(i) * interval * 1000) << "run " << i;
    }
}

// A task due long ago: fixed delay runs once and waits an interval; fixed
// rate runs once, once more at once (it is behind), then keeps its rate
// from there without repeating the missed runs.
TEST(TimerTest, TasksBehindScheduleDoNotRepeatMissedRuns)
{
    struct Case
    {
        const char* what;
        bool fixedRate;
        int quickRuns;
    };
    const Case cases[] = {{"fixed delay", false, 1}, {"fixed rate", true, 2}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Timer timer;
        RecordingTask::Ptr pTask = new RecordingTask;
        // An hour ago, which is sixty missed runs at the interval of one minute used below. The
        // cast comes before the multiplication because 3,600,000,000 microseconds do not fit a
        // 32-bit long.
        const Timestamp longAgo = Timestamp() - Timestamp::TimeDiff(LONG_AGO) * 1000;
        if (c.fixedRate)
            timer.scheduleFixedRate(pTask, longAgo, 60000);
        else
            timer.schedule(pTask, longAgo, 60000);
        ASSERT_TRUE(runsReach(pTask, c.quickRuns));
        // Far shorter than the one-minute interval, so any further run in this time would be a
        // repeated one.
        Thread::sleep(100);
        EXPECT_EQ(pTask->runs(), c.quickRuns);
    }
}

TEST(TimerTest, FixedRateTaskLongerThanItsIntervalRunsBackToBack)
{
    Timer timer;
    RecordingTask::Ptr pTask = new RecordingTask([](RecordingTask&) { Thread::sleep(30); });
    // Each run takes 30 ms against an interval of 5 ms, so the schedule falls further behind with
    // every run; the task must still go on and the waiting cancel below must still return.
    timer.scheduleFixedRate(pTask, 0, 5);
    ASSERT_TRUE(runsReach(pTask, 4));
    pTask->cancel();
    timer.cancel(true);
    EXPECT_GE(pTask->runs(), 4);
}

TEST(TimerTest, TaskCancellingItselfStopsItsRunsAndDropsQueuedOnes)
{
    struct Case
    {
        const char* what;
        std::function<void(Timer&, TimerTask::Ptr)> schedule;
    };
    const Case cases[] = {
        {"fixed delay", [](Timer& t, TimerTask::Ptr p) { t.schedule(p, 0, 0); }},
        {"fixed rate", [](Timer& t, TimerTask::Ptr p) { t.scheduleFixedRate(p, 0, 0); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Timer timer;
        RecordingTask::Ptr pTask = new RecordingTask(
            [](RecordingTask& task)
            {
                // The current run is already counted, so the task cancels itself during its third
                // run.
                if (task.runs() == 3)
                    task.cancel();
            });
        c.schedule(timer, pTask);
        // A second, independent entry for the same task. With no pause between runs the third run
        // normally comes well before these 50 ms, so this entry is still queued when the task
        // cancels itself.
        timer.schedule(pTask, Timestamp() + 50000);
        RecordingTask::Ptr pLater = new RecordingTask;
        timer.schedule(pLater, Timestamp() + 100000);
        // The marker is due 50 ms after the one-shot entry, so by now that entry has had its turn
        // and been dropped.
        ASSERT_TRUE(runsReach(pLater, 1));
        EXPECT_EQ(pTask->runs(), 3);
        EXPECT_TRUE(pTask->isCancelled());
        EXPECT_EQ(pTask->referenceCount(), 1) << "the timer keeps no reference to the cancelled task";
    }
}

TEST(TimerTest, CancelledTaskScheduledAgainNeverRuns)
{
    Timer timer;
    RecordingTask::Ptr pTask = new RecordingTask;
    pTask->cancel();
    timer.schedule(pTask, Timestamp());
    timer.schedule(pTask, 0, 10);
    RecordingTask::Ptr pMarker = new RecordingTask;
    // Due after both entries of the cancelled task, so once it has run they have been passed over.
    timer.schedule(pMarker, Timestamp() + 30000);
    ASSERT_TRUE(runsReach(pMarker, 1));
    EXPECT_EQ(pTask->runs(), 0);
    EXPECT_EQ(pTask->lastExecution(), Timestamp(0));
}

TEST(TimerTest, SameTaskScheduledTwiceRunsTwiceAndCancelDropsBoth)
{
    Timer timer;
    RecordingTask::Ptr pTwice = new RecordingTask;
    // Two entries of one task are kept apart: the second neither replaces the first nor is merged
    // with it.
    timer.schedule(pTwice, Timestamp() + 10000);
    timer.schedule(pTwice, Timestamp() + 20000);
    ASSERT_TRUE(runsReach(pTwice, 2));

    RecordingTask::Ptr pDropped = new RecordingTask;
    timer.schedule(pDropped, Timestamp() + 50000);
    timer.schedule(pDropped, Timestamp() + 60000);
    // The cancelled state belongs to the task, not to an entry, so one call covers both.
    pDropped->cancel();
    RecordingTask::Ptr pMarker = new RecordingTask;
    timer.schedule(pMarker, Timestamp() + 100000);
    ASSERT_TRUE(runsReach(pMarker, 1));
    EXPECT_EQ(pTwice->runs(), 2);
    EXPECT_EQ(pDropped->runs(), 0);
}

TEST(TimerTest, CancelDropsQueuedRunsAndTheTimerGoesOn)
{
    Timer timer;
    Gate gate;
    RecordingTask::Ptr pBlocker = gate.task();
    timer.schedule(pBlocker, Timestamp());
    // From here on the timer thread is held in the blocker, and everything scheduled below stays
    // queued until the gate opens.
    ASSERT_TRUE(gate.entered.tryWait(10000));

    RecordingTask::Ptr pQueued = new RecordingTask;
    timer.schedule(pQueued, Timestamp(), 10);
    timer.cancel(false); // returns while the timer thread is busy
    RecordingTask::Ptr pAfterCancel = new RecordingTask;
    // Scheduled after the cancel call but before the timer thread gets to it. The queue is emptied
    // when the cancel is carried out, so this entry goes as well.
    timer.schedule(pAfterCancel, Timestamp());
    gate.open.set();

    // Returns once the timer thread has worked through the earlier requests, so the counts below
    // are final.
    timer.cancel(true);
    EXPECT_EQ(pQueued->runs(), 0);
    EXPECT_EQ(pAfterCancel->runs(), 0);
    EXPECT_FALSE(pQueued->isCancelled()) << "tasks are not marked cancelled";
    // One reference is the test's own pointer; a higher count would mean that the dropped entry is
    // still held somewhere.
    EXPECT_EQ(pQueued->referenceCount(), 1);
    EXPECT_EQ(pAfterCancel->referenceCount(), 1);

    // Cancelling empties the timer but does not end it.
    RecordingTask::Ptr pNew = new RecordingTask;
    timer.schedule(pNew, 0, 5);
    EXPECT_TRUE(runsReach(pNew, 3));
}

TEST(TimerTest, WaitingCancelFromOwnTaskDoesNotHang)
{
    Timer timer;
    Timer* pTimer = &timer;
    // Here the waiting cancel is called on the timer thread itself, which would wait for ever if
    // it waited for its own current task to end.
    RecordingTask::Ptr pSelf = new RecordingTask([pTimer](RecordingTask&) { pTimer->cancel(true); });
    RecordingTask::Ptr pQueued = new RecordingTask;
    timer.schedule(pSelf, Timestamp());
    // Due 200 ms ahead so that it is still queued when the first task cancels the timer.
    timer.schedule(pQueued, Timestamp() + 200000);
    ASSERT_TRUE(runsReach(pSelf, 1));
    // Called from the test thread, this one does wait, so the task's own cancel is over before the
    // count is read.
    timer.cancel(true);
    EXPECT_EQ(pQueued->runs(), 0);
}

TEST(TimerTest, DestroyingTimerCompletesRunningTaskAndReleasesQueuedOnes)
{
    // The gate, the tasks and the opener are declared outside the block because they are used
    // after the timer is destroyed.
    Gate gate;
    RecordingTask::Ptr pRunning = gate.task();
    RecordingTask::Ptr pQueued = new RecordingTask;
    RecordingTask::Ptr pPeriodic = new RecordingTask;
    Thread opener;
    {
        Timer timer;
        timer.schedule(pRunning, Timestamp());
        timer.schedule(pQueued, Timestamp());
        timer.scheduleFixedRate(pPeriodic, 0, 1);
        ASSERT_TRUE(gate.entered.tryWait(10000));
        // Opens the gate after 50 ms from another thread, since the test thread will by then be
        // inside the timer's destructor, waiting for the running task.
        opener.start(
            [](void* p)
            {
                Thread::sleep(50);
                static_cast<Gate*>(p)->open.set();
            },
            &gate);
    }
    opener.join();
    // An end is recorded only when run() completes, so this shows that the destructor waited for
    // the task.
    EXPECT_EQ(pRunning->ends().size(), 1u);
    EXPECT_EQ(pQueued->runs(), 0);
    EXPECT_EQ(pPeriodic->runs(), 0);
    // Plain pointers are used because a list of smart pointers would hold references of its own
    // and raise the counts.
    for (RecordingTask* p : {pRunning.get(), pQueued.get(), pPeriodic.get()})
        EXPECT_EQ(p->referenceCount(), 1);
}

TEST(TimerTest, FailingRunsGoToTheErrorHandlerAndRepeat)
{
    CountingHandler handler;
    // The handler is shared by the whole process. The inner block destroys the timer before the
    // old handler is put back, so its thread cannot call this one after it has gone.
    ErrorHandler* pOld = ErrorHandler::set(&handler);
    {
        Timer timer;
        RecordingTask::Ptr pTask = new RecordingTask(
            [](RecordingTask& task)
            {
                // Runs 1, 2 and 3 give the remainders 1, 2 and 0, one for each handler function,
                // and then the cycle repeats. Six runs therefore bring each counter to at least
                // two.
                switch (task.runs() % 3)
                {
                case 1:
                    throw NotFoundException("thrown by a task");
                case 2:
                    throw std::runtime_error("thrown by a task");
                default:
                    throw 42;
                }
            });
        timer.schedule(pTask, 0, 1);
        ASSERT_TRUE(runsReach(pTask, 6));
        pTask->cancel();
        // The sixth run is counted before it throws; waiting here makes sure its exception has
        // reached the handler.
        timer.cancel(true);
        // A run that fails still counts as an execution.
        EXPECT_NE(pTask->lastExecution(), Timestamp(0));
    }
    ErrorHandler::set(pOld);
    EXPECT_GE(handler.kivo, 2);
    EXPECT_GE(handler.standard, 2);
    EXPECT_GE(handler.unknown, 2);
}

TEST(TimerTest, NullTaskIsRefusedWhenScheduled)
{
    Timer timer(Thread::PRIO_HIGH);
    // The null task is refused in the caller's thread, before anything is queued, so the timer
    // thread never meets it.
    EXPECT_THROW(timer.schedule(TimerTask::Ptr(), Timestamp()), NullPointerException);
    EXPECT_THROW(timer.schedule(TimerTask::Ptr(), 0, 10), NullPointerException);
    EXPECT_THROW(timer.scheduleFixedRate(TimerTask::Ptr(), 0, 10), NullPointerException);
    RecordingTask::Ptr pTask = new RecordingTask;
    timer.schedule(pTask, 0, 1);
    EXPECT_TRUE(runsReach(pTask, 2)) << "the timer keeps running";
}

TEST(TimerTest, ExtremeDelaysNeitherOverflowNorRunEarly)
{
    Timer timer;
    RecordingTask::Ptr pFar = new RecordingTask;
    RecordingTask::Ptr pPast = new RecordingTask;
    // Converted to microseconds this value exceeds 64 bits where long has that size. A wrapped
    // result could land in the past and run the task at once.
    const long huge = std::numeric_limits<long>::max();
    timer.schedule(pFar, huge, huge);
    timer.scheduleFixedRate(pFar, huge, huge);
    // The delay lies far in the past, so the first run comes at once; the huge interval then keeps
    // a second one away.
    timer.schedule(pPast, -huge, huge);
    ASSERT_TRUE(runsReach(pPast, 1));
    Thread::sleep(20);
    EXPECT_EQ(pFar->runs(), 0);
    EXPECT_EQ(pPast->runs(), 1);
}

// A cancel empties the queue, also of the requests queued behind it: those
// must still be honoured, or their callers wait for ever.
TEST(TimerTest, RequestsQueuedBehindACancelAreHonoured)
{
    for (bool destroy : {false, true})
    {
        SCOPED_TRACE(destroy ? "destroy after cancel" : "waiting cancel after cancel");
        Gate gate;
        Thread opener;
        {
            Timer timer;
            // The test keeps no pointer to this task; the timer's reference alone keeps it alive.
            timer.schedule(gate.task(), Timestamp());
            ASSERT_TRUE(gate.entered.tryWait(10000));
            // Queued while the timer thread is held in the gate, so the request that follows, the
            // waiting cancel or the destruction, stands behind it in the queue.
            timer.cancel(false);
            opener.start(
                [](void* p)
                {
                    Thread::sleep(50);
                    static_cast<Gate*>(p)->open.set();
                },
                &gate);
            // In the other case the end of the block destroys the timer, which queues its own
            // request and waits for it.
            if (!destroy)
                timer.cancel(true);
        }
        opener.join();
    }
}

namespace
{

TEST(TimerClock, AStepOfTheWallClockMovesNothingScheduled)
{
    // In microseconds.
    const long long hour = 3600LL * 1000000;
    for (const long long step : {-hour, hour})
    {
        SCOPED_TRACE(step < 0 ? "an hour back" : "an hour ahead");
        Timer timer;
        RecordingTask::Ptr pPeriodic = new RecordingTask;
        RecordingTask::Ptr pFixedRate = new RecordingTask;
        RecordingTask::Ptr pOnce = new RecordingTask;
        timer.schedule(pPeriodic, 0, 100);
        timer.scheduleFixedRate(pFixedRate, 0, 100);
        // A new timestamp holds the current time, so the due time is fixed by the wall clock as it
        // stood before the step.
        Timestamp due;
        due += 1500000;
        timer.schedule(pOnce, due);
        ASSERT_TRUE(waitUntil([&] { return pPeriodic->runs() >= 1 && pFixedRate->runs() >= 1; }));

        Kivo::Test::WallClockStep stepped(step);
        // Counted after the step, so the runs made before it do not enter the comparison.
        const int periodic = pPeriodic->runs();
        const int fixedRate = pFixedRate->runs();
        // Ten intervals of 100 ms, and still half a second before the one-shot task is due.
        Thread::sleep(1000);
        // About ten runs each: neither stopped for an hour nor caught up
        // with one.
        EXPECT_GE(pPeriodic->runs() - periodic, 5);
        EXPECT_GE(pFixedRate->runs() - fixedRate, 5);
        // The upper bound is for fixed rate, the schedule that tries to make up for lateness. A
        // timer that followed the wall clock an hour ahead would find itself behind and add runs.
        EXPECT_LE(pFixedRate->runs() - fixedRate, 15);
        // Due 1.5 s after it was scheduled, whatever the wall clock says.
        EXPECT_EQ(0, pOnce->runs());
        // Three seconds are ample for the remaining half second, but far too short if the step
        // back had moved the task by an hour.
        EXPECT_TRUE(waitUntil([&] { return pOnce->runs() == 1; }, std::chrono::seconds(3)));
    }
}

} // namespace
