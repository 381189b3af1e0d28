/*
 * Runs tasks on a real Timer and checks when, how often and whether they run. The tests share one
 * pattern: schedule a RecordingTask, poll with waitUntil until enough runs have started, cancel
 * it, then judge the recorded start times or counters. Runs happen on the timer's thread while the
 * test reads from its own, so what they share is behind a mutex or atomic. The bounds leave slack
 * for a busy machine, and the clock behind the recorded starts is steady, so a wall clock step
 * cannot distort a measured gap.
 */
#include "kivo/drovik/tcp/timer.h"

#include "kivo/errorhandler.h"
#include "kivo/exception.h"
#include "kivo/testsupport/steppedclock.h"
#include "kivo/testsupport/waituntil.h"
#include "kivo/thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <vector>

using namespace Kivo::Drovik::TCP;
using Kivo::Test::waitUntil;
using namespace std::chrono_literals;

namespace
{

// Records the start of every run; optionally sleeps or throws.
class RecordingTask : public TimerTask
{
public:
    explicit RecordingTask(long sleepMs = 0, bool fail = false) : _sleepMs(sleepMs), _fail(fail) {}

    void run() override
    {
        {
            // The lock covers the recording alone. Held through the sleep, it would block runs()
            // and starts() until the run was over.
            std::lock_guard<std::mutex> lock(_mutex);
            _starts.push_back(std::chrono::steady_clock::now());
        }
        if (_sleepMs > 0)
            Kivo::Thread::sleep(_sleepMs);
        // Counted after the sleep but before the throw, so a failing run counts as finished too,
        // and _finished lags behind runs() while a task sleeps.
        _finished++;
        if (_fail)
            throw Kivo::IOException("task failed");
    }

    int runs()
    {
        std::lock_guard<std::mutex> lock(_mutex);
        return static_cast<int>(_starts.size());
    }

    std::vector<std::chrono::steady_clock::time_point> starts()
    {
        // Returns a copy, because a later run may still grow the vector while the test walks
        // through it.
        std::lock_guard<std::mutex> lock(_mutex);
        return _starts;
    }

    std::atomic<int> _finished{0};

private:
    long _sleepMs;
    bool _fail;
    std::mutex _mutex;
    std::vector<std::chrono::steady_clock::time_point> _starts;
};

class CountingErrorHandler : public Kivo::ErrorHandler
{
public:
    void onException(const Kivo::Exception& exc) override
    {
        // Counts only the failure RecordingTask throws, so another exception reported meanwhile
        // cannot satisfy the test.
        if (exc.message() == "task failed")
            count++;
    }
    std::atomic<int> count{0};
};

} // namespace

TEST(TimerTest, FixedRateRunsAtOnceAndThenEveryInterval)
{
    Kivo::AutoPtr<RecordingTask> pTask = new RecordingTask;
    Timer timer;
    timer.scheduleAtFixedRate(pTask, 0, 100);
    ASSERT_TRUE(waitUntil([&] { return pTask->runs() >= 4; }));
    pTask->cancel();
    auto starts = pTask->starts();
    // The first run comes at once; the following ones keep roughly the rate.
    auto span = std::chrono::duration_cast<std::chrono::milliseconds>(starts[3] - starts[0]);
    // Four starts span three intervals, nominally 300 ms; 50 ms are allowed for jitter.
    EXPECT_GE(span.count(), 250);
    EXPECT_NE(pTask->lastExecution(), Kivo::Timestamp(0));
}

TEST(TimerTest, OverrunningTaskRunsBackToBackWithoutBurst)
{
    Kivo::AutoPtr<RecordingTask> pTask = new RecordingTask(150);
    Timer timer;
    timer.scheduleAtFixedRate(pTask, 0, 50);
    ASSERT_TRUE(waitUntil([&] { return pTask->runs() >= 4; }));
    pTask->cancel();
    auto starts = pTask->starts();
    // Each run sleeps 150 ms, three times the interval, so starts cannot be closer than that
    // unless missed runs are made up in a burst. The bound of 140 leaves 10 ms for clock
    // granularity.
    for (std::size_t i = 1; i < starts.size(); ++i)
        EXPECT_GE(std::chrono::duration_cast<std::chrono::milliseconds>(starts[i] - starts[i - 1]).count(),
                  140);
}

TEST(TimerTest, ThrowingTaskKeepsRunningAndReportsEachFailure)
{
    CountingErrorHandler handler;
    Kivo::ErrorHandler* pOld = Kivo::ErrorHandler::set(&handler);
    {
        // The inner scope ends the timer before the old handler returns and before the local
        // handler dies.
        Kivo::AutoPtr<RecordingTask> pTask = new RecordingTask(0, true);
        Timer timer;
        timer.scheduleAtFixedRate(pTask, 0, 20);
        // EXPECT rather than ASSERT: an early return would skip restoring the old handler and
        // leave a pointer to a dead object installed.
        EXPECT_TRUE(waitUntil([&] { return handler.count >= 3; }));
        pTask->cancel();
    }
    Kivo::ErrorHandler::set(pOld);
}

TEST(TimerTest, TaskCancelledBeforeItsFirstRunNeverRuns)
{
    Kivo::AutoPtr<RecordingTask> pTask = new RecordingTask;
    {
        Timer timer;
        timer.scheduleAtFixedRate(pTask, 100, 100);
        pTask->cancel();
        // Long enough to pass the due times at 100 and 200 ms.
        Kivo::Thread::sleep(250);
    }
    EXPECT_EQ(pTask->runs(), 0);
    EXPECT_EQ(pTask->lastExecution(), Kivo::Timestamp(0));
}

TEST(TimerTest, CancelDropsScheduleAndTimerStaysUsable)
{
    Kivo::AutoPtr<RecordingTask> pFirst = new RecordingTask;
    Kivo::AutoPtr<RecordingTask> pSecond = new RecordingTask;
    Timer timer;
    timer.scheduleAtFixedRate(pFirst, 200, 200);
    timer.cancel(true);
    timer.scheduleAtFixedRate(pSecond, 0, 1000);
    ASSERT_TRUE(waitUntil([&] { return pSecond->runs() == 1; }));
    // Passes the 200 ms at which pFirst was due, while the second run of pSecond is still far off.
    Kivo::Thread::sleep(300);
    EXPECT_EQ(pFirst->runs(), 0);
    // Cancelling the timer drops the task from the schedule without marking the task itself as
    // cancelled.
    EXPECT_FALSE(pFirst->isCancelled());
}

TEST(TimerTest, DestructionEndsAfterCancelAndWaitsForARunningTask)
{
    {
        Timer timer;
        timer.cancel(false);
    }
    Kivo::AutoPtr<RecordingTask> pTask = new RecordingTask(200);
    {
        Timer timer;
        timer.scheduleAtFixedRate(pTask, 0, 10000);
        // runs() turns 1 when the run starts, so the timer is destroyed while the task is still in
        // its 200 ms sleep. _finished can only be 1 afterwards if the destructor waited.
        ASSERT_TRUE(waitUntil([&] { return pTask->runs() == 1; }));
    }
    EXPECT_EQ(pTask->_finished, 1);
}

// The schedule is kept on the monotonic clock: after an hour's step of the
// wall clock either way the task keeps its rate, neither stopped for an
// hour nor run back to back to catch up with one.
TEST(TimerTest, AStepOfTheWallClockKeepsTheRate)
{
    // In microseconds: 3,600,000,000, which does not fit in 32 bits.
    const long long hour = 3600LL * 1000000;
    for (const long long step : {-hour, hour})
    {
        SCOPED_TRACE(step < 0 ? "an hour back" : "an hour ahead");
        Kivo::AutoPtr<RecordingTask> pTask = new RecordingTask;
        Timer timer;
        timer.scheduleAtFixedRate(pTask, 0, 100);
        ASSERT_TRUE(waitUntil([&] { return pTask->runs() >= 1; }));
        Kivo::Test::WallClockStep stepped(step);
        const int before = pTask->runs();
        Kivo::Thread::sleep(1000);
        const int runs = pTask->runs() - before;
        pTask->cancel();
        // About ten runs are due in the second. A timer stopped by the step would give none, one
        // catching up with an hour up to 36000.
        EXPECT_GE(runs, 5);
        EXPECT_LE(runs, 15);
    }
}
