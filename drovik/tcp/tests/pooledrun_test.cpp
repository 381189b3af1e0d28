/*
 * Checks that PooledRun keeps a reference-counted task alive for a run on a pool thread. start
 * lends the task to the pool, and take, called first in run, hands that reference to a local
 * pointer. The event holds the run back until the starter has let go.
 */
#include "kivo/drovik/tcp/pooledrun.h"

#include "kivo/event.h"
#include "kivo/exception.h"
#include "kivo/refcountedobject.h"
#include "kivo/runnable.h"

#include <gtest/gtest.h>

#include <atomic>

using namespace Kivo::Drovik::TCP;

namespace
{

// Records whether it was still alive when its run began and when it went.
class Task : public Kivo::RefCountedObject, public Kivo::Runnable
{
public:
    Task(Kivo::Event& mayRun, std::atomic<int>& destroyed) : _mayRun(mayRun), _destroyed(destroyed) {}

    void start(Kivo::ThreadPool& pool) { _pooledRun.start(pool, *this); }

    void run() override
    {
        // Held to the end of run: when pSelf goes, it may destroy the task, so nothing may touch
        // members after that.
        Kivo::AutoPtr<Task> pSelf = _pooledRun.take(*this);
        _mayRun.wait();
        ranAlive = _destroyed == 0;
    }

    // Static because the task is already gone when the test reads it.
    static std::atomic<bool> ranAlive;

protected:
    ~Task() override { ++_destroyed; }

private:
    Kivo::Event& _mayRun;
    std::atomic<int>& _destroyed;
    PooledRun<Task> _pooledRun;
};

std::atomic<bool> Task::ranAlive(false);

} // namespace

// A pool of one thread and tasks that run once mayRun is set.
class PooledRunTest : public ::testing::Test
{
protected:
    Kivo::AutoPtr<Task> task() { return new Task(mayRun, destroyed); }

    Kivo::ThreadPool pool{"pooledrun", 1, 1};
    Kivo::Event mayRun;
    std::atomic<int> destroyed{0};
};

TEST_F(PooledRunTest, TaskOutlivesItsStarterUntilRunReturns)
{
    // The temporary pointer dies with this statement, leaving the pooled run as the task's only
    // holder.
    task()->start(pool);
    EXPECT_EQ(destroyed, 0);
    mayRun.set();
    pool.joinAll();
    EXPECT_TRUE(Task::ranAlive);
    EXPECT_EQ(destroyed, 1);
}

TEST_F(PooledRunTest, RefusedStartLeavesTheTaskToItsOwner)
{
    Kivo::AutoPtr<Task> pBusy = task();
    pBusy->start(pool);
    EXPECT_THROW(task()->start(pool), Kivo::NoThreadAvailableException);
    // The count is the refused task's; pBusy still holds the other.
    EXPECT_EQ(destroyed, 1);
    mayRun.set();
    pool.joinAll();
}
