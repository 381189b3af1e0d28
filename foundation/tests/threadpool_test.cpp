/*
 * Tests a pool that lends worker threads to tasks and refuses work when all are busy instead of
 * queueing it. Tasks held at a gate keep a known number of workers busy while the counters are
 * read; the gate must open before joinAll(), which waits for the running tasks. A start may return
 * before its task has begun, so tests wait for the task's own count first. Workers stay after
 * their tasks and go when the pool is told to collect or stop.
 */
#include "kivo/threadpool.h"

#include "kivo/testsupport/waituntil.h"
#include "kivo/threadlocal.h"
#include "threadtesttools.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace Kivo;
using Kivo::Test::GateTask;
using Kivo::Test::RecordingErrorHandler;
using Kivo::Test::waitUntil;

namespace {

// Records the thread name, system name and priority each run sees.
class NameProbe : public Runnable
{
public:
    void run() override
    {
        char buffer[64] = {0};
        pthread_getname_np(pthread_self(), buffer, sizeof(buffer));
        // Several workers may run one probe at the same time, so the lock covers all three vectors
        // and keeps their entries in step.
        std::lock_guard<std::mutex> lock(_mutex);
        names.push_back(Thread::current()->getName());
        osNames.push_back(buffer);
        priorities.push_back(Thread::current()->getPriority());
    }

    std::vector<std::string> names;
    std::vector<std::string> osNames;
    std::vector<Thread::Priority> priorities;

private:
    std::mutex _mutex;
};

ThreadLocal<int> taskValue;

} // namespace

TEST(ThreadPool, CountsWorkersAndRefusesWorkBeyondItsMaximum)
{
    // The minimum of 2 is created at once, the rest on demand. available() is the maximum less the
    // workers in use, so it starts at 4 although two workers exist.
    ThreadPool pool(2, 4);
    EXPECT_EQ(pool.capacity(), 4);
    EXPECT_EQ(pool.allocated(), 2);
    EXPECT_EQ(pool.used(), 0);
    EXPECT_EQ(pool.available(), 4);

    GateTask task;
    for (int i = 0; i < 4; i++)
        pool.start(task);
    // Holds four tasks at the gate together, so that no worker is free for the fifth request.
    ASSERT_TRUE(waitUntil([&] { return task.started == 4; }));
    EXPECT_EQ(pool.allocated(), 4);
    EXPECT_EQ(pool.used(), 4);
    EXPECT_EQ(pool.available(), 0);
    try
    {
        pool.start(task);
        FAIL() << "a full pool takes no more work";
    }
    catch (const NoThreadAvailableException& exc)
    {
        EXPECT_EQ(exc.displayText(), "No thread available");
    }
    task.open();
    pool.joinAll();
    EXPECT_EQ(task.finished, 4);
    EXPECT_EQ(pool.used(), 0);
    EXPECT_EQ(pool.allocated(), 4) << "joinAll keeps the workers";
}

TEST(ThreadPool, RejectsInconsistentCapacities)
{
    // The three cases are a minimum of zero, a minimum above the maximum, and an idle time of
    // zero.
    struct Case
    {
        int minCapacity, maxCapacity, idleTime;
    } cases[] = {{0, 1, 1}, {3, 2, 1}, {1, 1, 0}};
    for (const Case& c : cases)
        EXPECT_THROW(ThreadPool(c.minCapacity, c.maxCapacity, c.idleTime), AssertionViolationException);
    ThreadPool pool(2, 3);
    // Would lower the maximum from 3 to 1, below the minimum of 2; the refused change must leave
    // the capacity as it was.
    EXPECT_THROW(pool.addCapacity(-2), AssertionViolationException);
    EXPECT_EQ(pool.capacity(), 3);
}

TEST(ThreadPool, WorkersAreNamedAfterThePoolAndTasksAfterTheirWorker)
{
    ThreadPool pool("default", 1, 1);
    NameProbe probe;
    pool.start(probe, "task");
    // With a single worker, each run has to finish before the next start, or that start would be
    // refused. It also fixes the order of the recorded entries.
    pool.joinAll();
    pool.startWithPriority(Thread::PRIO_LOW, probe);
    pool.joinAll();
    pool.start(probe);
    pool.joinAll();
    EXPECT_EQ(probe.names, (std::vector<std::string>{"task (default[#1])", "default[#1]", "default[#1]"}));
    // The system name is cut to 15 bytes, which is where "task (default[#" ends.
    EXPECT_EQ(probe.osNames, (std::vector<std::string>{"task (default[#", "default[#1]", "default[#1]"}));
    // The low priority lasts for its own task; the next run is back to normal.
    EXPECT_EQ(probe.priorities,
              (std::vector<Thread::Priority>{Thread::PRIO_NORMAL, Thread::PRIO_LOW, Thread::PRIO_NORMAL}));
}

TEST(ThreadPool, ATaskNeverSeesThreadLocalValuesOfAnEarlierTask)
{
    struct Task : Runnable
    {
        std::vector<int> seen;
        void run() override
        {
            // One worker serves all three runs, and each leaves 42 behind. Reading 0 each time
            // shows that the values are dropped between tasks.
            seen.push_back(*taskValue);
            *taskValue = 42;
        }
    } task;
    ThreadPool pool(1, 1);
    for (int i = 0; i < 3; i++)
    {
        pool.start(task);
        pool.joinAll();
    }
    EXPECT_EQ(task.seen, (std::vector<int>{0, 0, 0}));
}

TEST(ThreadPool, AThrowingTaskLeavesItsWorkerReadyForTheNext)
{
    struct Thrower : Runnable
    {
        void run() override { throw std::runtime_error("task failed"); }
    } thrower;
    RecordingErrorHandler handler;
    ThreadPool pool(1, 1);
    pool.start(thrower);
    pool.joinAll();
    GateTask next;
    // Opened before the start, so the task passes straight through.
    next.open();
    pool.start(next);
    pool.joinAll();
    // The pool has no second worker, so this run shows that the exception did not cost it its
    // thread.
    EXPECT_EQ(next.finished, 1);
    EXPECT_EQ(handler.seen(), (std::vector<std::string>{"std:task failed"}));
}

TEST(ThreadPool, IdleWorkersAreReclaimedOnlyByHousekeepingAndNotBelowTheMinimum)
{
    ThreadPool pool(2, 6, 1);
    GateTask early, late;
    for (int i = 0; i < 3; i++)
        pool.start(early);
    for (int i = 0; i < 3; i++)
        pool.start(late);
    // All six tasks must be held together, or a finished worker could be used again and the pool
    // would not grow to six.
    ASSERT_TRUE(waitUntil([&] { return early.started == 3 && late.started == 3; }));
    early.open();
    ASSERT_TRUE(waitUntil([&] { return pool.used() == 3; }));
    // Let the early workers' idle time reach the pool's one second.
    Thread::sleep(1100);
    late.open();
    ASSERT_TRUE(waitUntil([&] { return pool.used() == 0; }));
    EXPECT_EQ(pool.allocated(), 6) << "time alone reclaims nothing";
    pool.collect();
    // Three of the six have been idle for more than a second, and removing them leaves 3, still
    // above the minimum of 2.
    EXPECT_EQ(pool.allocated(), 3) << "the three expired workers go, the three recent ones stay";
    EXPECT_TRUE(waitUntil(
        [&] {
            // Collecting is repeated because the recent workers expire while the test waits. Of
            // the three that are left, one may go.
            pool.collect();
            return pool.allocated() == 2;
        },
        std::chrono::seconds(5)))
        << "once all have expired, the minimum stays";
    EXPECT_EQ(pool.allocated(), 2);
}

// Lowering the maximum does not end workers that are busy. With 3 in use and a maximum of 1,
// available() is 1 - 3 = -2, and it is back at 1 when none is in use.
TEST(ThreadPool, LoweringTheMaximumBelowTheWorkersStopsGrowth)
{
    ThreadPool pool(1, 3);
    GateTask task;
    for (int i = 0; i < 3; i++)
        pool.start(task);
    ASSERT_TRUE(waitUntil([&] { return task.started == 3; }));
    pool.addCapacity(-2);
    EXPECT_EQ(pool.capacity(), 1);
    EXPECT_EQ(pool.allocated(), 3);
    EXPECT_EQ(pool.available(), -2);
    task.open();
    pool.joinAll();
    EXPECT_EQ(pool.available(), 1);
}

TEST(ThreadPool, AfterStopAllTheNextStartCreatesANewWorker)
{
    ThreadPool pool("p", 2, 4);
    pool.stopAll();
    EXPECT_EQ(pool.allocated(), 0);
    NameProbe probe;
    pool.start(probe);
    pool.joinAll();
    EXPECT_EQ(pool.allocated(), 1);
    // Worker numbers continue after stopAll(): the first two were #1 and #2, so the new one is #3.
    EXPECT_EQ(probe.names, (std::vector<std::string>{"p[#3]"}));
}

TEST(ThreadPool, ManyRequestsFromSeveralThreadsAllRun)
{
    struct Counter : Runnable
    {
        // Atomic because up to eight workers count on the same object.
        std::atomic<int> runs{0};
        void run() override { ++runs; }
    } counter;
    ThreadPool pool(2, 8);
    const int perThread = 200;
    auto submit = [&] {
        for (int i = 0; i < perThread; i++)
        {
            // A full pool refuses; the caller tries again.
            while (true)
            {
                try
                {
                    pool.start(counter);
                    break;
                }
                catch (const NoThreadAvailableException&)
                {
                    // Gives the workers a chance to finish before the next attempt.
                    Thread::yield();
                }
            }
        }
    };
    std::thread a(submit), b(submit);
    a.join();
    b.join();
    // Each of the two submitters has 200 requests accepted, so exactly 400 runs are due; a lost or
    // doubled request would show.
    ASSERT_TRUE(waitUntil([&] { return counter.runs == 2 * perThread; }));
    pool.joinAll();
    EXPECT_EQ(pool.used(), 0);
}

TEST(ThreadPool, TheDefaultPool)
{
    ThreadPool& pool = ThreadPool::defaultPool();
    EXPECT_EQ(&pool, &ThreadPool::defaultPool());
    EXPECT_EQ(pool.name(), "default");
    EXPECT_EQ(pool.capacity(), 16);
    // A lower bound, because the pool is shared by the process and may have grown through other
    // use.
    EXPECT_GE(pool.allocated(), 2);
}
