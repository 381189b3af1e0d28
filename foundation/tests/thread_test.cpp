/*
 * Tests a thread object through its life: numbering and naming, start, joins with and without a
 * time limit, restart, and what happens to exceptions that leave the target. Targets record what
 * they see in their own fields, and the test reads these after join(), which orders the accesses
 * without a lock. Gates and events hold a target in place where a check needs the thread to be
 * still running. A target is passed to start() by reference or pointer and has to outlive the run.
 */
#include "kivo/thread.h"

#include "kivo/testsupport/waituntil.h"
#include "threadtesttools.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <stdexcept>
#include <string>

using namespace Kivo;
using Kivo::Test::GateTask;
using Kivo::Test::RecordingErrorHandler;
using Kivo::Test::waitUntil;

namespace {

// The zeroed buffer gives an empty string if the call fails.
std::string osThreadName()
{
    char buffer[64] = {0};
    pthread_getname_np(pthread_self(), buffer, sizeof(buffer));
    return buffer;
}

// Records, on the thread that runs it, what the thread looks like from
// inside.
class Probe : public Runnable
{
public:
    void run() override
    {
        pCurrent = Thread::current();
        tid = Thread::currentTid();
        osName = osThreadName();
        // A thread without a Thread object has a null pointer here, so the name and the priority
        // fall back to plain values.
        name = pCurrent ? pCurrent->getName() : "";
        priority = pCurrent ? pCurrent->getPriority() : Thread::PRIO_NORMAL;
        pthread_attr_t attr;
        // Asks for the attributes of the running thread. The attribute object is destroyed only
        // after a successful call; otherwise stackSize stays 0.
        if (pthread_getattr_np(pthread_self(), &attr) == 0)
        {
            pthread_attr_getstacksize(&attr, &stackSize);
            pthread_attr_destroy(&attr);
        }
    }

    Thread* pCurrent = nullptr;
    Thread::TID tid = 0;
    std::string osName;
    std::string name;
    Thread::Priority priority = Thread::PRIO_NORMAL;
    size_t stackSize = 0;
};

} // namespace

// The numbers are compared relative to the first, because threads made by other tests draw on the
// same counter.
TEST(Thread, NumbersAndDefaultNamesComeFromOneCounter)
{
    Thread first;
    Thread named("worker");
    Thread third;
    EXPECT_EQ(named.id(), first.id() + 1) << "a named thread consumes a number too";
    EXPECT_EQ(third.id(), first.id() + 2);
    EXPECT_EQ(first.getName(), "#" + std::to_string(first.id()));
    EXPECT_EQ(third.getName(), "#" + std::to_string(third.id()));
    EXPECT_EQ(named.getName(), "worker");
    named.setName("renamed");
    EXPECT_EQ(named.name(), "renamed");
}

TEST(Thread, RunsTheTargetAsItsCurrentThreadWithItsOwnIdAndSystemName)
{
    EXPECT_EQ(Thread::current(), nullptr) << "the main thread was not started by a Thread";
    Probe probe;
    Thread thread("probe");
    thread.start(probe);
    thread.join();
    EXPECT_EQ(probe.pCurrent, &thread);
    // The id can still be read from the Thread after the join.
    EXPECT_EQ(probe.tid, thread.tid());
    EXPECT_NE(probe.tid, Thread::currentTid());
    EXPECT_EQ(probe.osName, "probe");
    EXPECT_FALSE(thread.isRunning());
}

// Linux allows 15 bytes and a terminator for a thread name. In the last case a plain cut at 15
// would keep half of the two-byte character, so the name ends after 14.
TEST(Thread, SystemNamesAreCutTo15BytesWithoutSplittingACharacter)
{
    struct Case
    {
        std::string name;
        std::string osName;
    } cases[] = {
        {"exactly-15-byte", "exactly-15-byte"},
        {"a-much-longer-thread-name", "a-much-longer-t"},
        {"fourteen-bytes\xc3\xa9", "fourteen-bytes"}, // a two-byte character at bytes 15-16
    };
    for (const Case& c : cases)
    {
        Probe probe;
        Thread thread(c.name);
        thread.start(probe);
        thread.join();
        EXPECT_EQ(probe.osName, c.osName) << c.name;
        EXPECT_EQ(probe.name, c.name) << "the Thread keeps the full name";
    }
}

TEST(Thread, SetNameRenamesARunningThreadForTheSystem)
{
    struct Renamed : Runnable
    {
        Event renamed;
        std::string osName;
        void run() override
        {
            // Waits until the new name has been set; otherwise the task could read the old name or
            // end before the rename.
            renamed.wait();
            osName = osThreadName();
        }
    } task;
    Thread thread("before");
    thread.start(task);
    thread.setName("after");
    task.renamed.set();
    thread.join();
    EXPECT_EQ(task.osName, "after");
}

TEST(Thread, BoundedJoinsOfARunningThread)
{
    // The closed gate keeps the thread running until open(), so the checks before that do not
    // depend on timing.
    GateTask task;
    Thread thread;
    thread.start(task);
    EXPECT_TRUE(thread.isRunning());
    // At the time limit tryJoin() returns false where join() throws. A limit of 0 asks without
    // waiting.
    EXPECT_FALSE(thread.tryJoin(0));
    try
    {
        thread.join(0);
        FAIL() << "join(0) on a running thread must time out";
    }
    catch (const TimeoutException& exc)
    {
        EXPECT_EQ(exc.displayText(), "Timeout");
    }
    try
    {
        // The refused start must leave the running one untouched; the count of 1 at the end shows
        // that the task was not entered twice.
        thread.start(task);
        FAIL() << "a running thread cannot be started again";
    }
    catch (const SystemException& exc)
    {
        EXPECT_EQ(exc.message(), "thread already running");
    }
    task.open();
    // The limit is generous but costs nothing, as the call returns once the thread has ended.
    EXPECT_TRUE(thread.tryJoin(10000));
    EXPECT_FALSE(thread.isRunning());
    EXPECT_EQ(task.started, 1);
}

// With no run to wait for, even a limit of 0 counts as joined and does not throw.
TEST(Thread, JoinsOfANeverStartedThreadReturnAtOnce)
{
    Thread thread;
    EXPECT_FALSE(thread.isRunning());
    thread.join();
    thread.join(0);
    EXPECT_TRUE(thread.tryJoin(5));
}

TEST(Thread, CanBeStartedAgainAfterItEnded)
{
    GateTask first, second;
    Thread thread;
    thread.start(first);
    first.open();
    thread.join();
    thread.start(second);
    EXPECT_TRUE(thread.isRunning());
    second.open();
    // Watches for the end without joining, which leaves the finished run to be collected by the
    // next start.
    ASSERT_TRUE(waitUntil([&] { return !thread.isRunning(); }));
    EXPECT_EQ(first.finished + second.finished, 2);
    // The second run ended without a join: a third start reaps it first.
    std::atomic<int> calls(0);
    // The lambda captures nothing, so it converts to a plain function pointer, and the counter
    // travels through the void pointer.
    thread.start([](void* pCount) { ++*static_cast<std::atomic<int>*>(pCount); }, &calls);
    thread.join();
    EXPECT_EQ(calls, 1);
}

TEST(Thread, ExceptionsEscapingTheTargetReachTheErrorHandler)
{
    struct Thrower : Runnable
    {
        int kind = 0;
        void run() override
        {
            if (kind == 0)
                throw InvalidArgumentException("bad");
            if (kind == 1)
                throw std::runtime_error("boom");
            // An int is neither a library exception nor a std::exception, so it is reported as
            // "unknown".
            throw 42;
        }
    };
    // Exists before the first thread starts, so that no exception is missed. Each thread is joined
    // before the next begins, which fixes the order of the reports.
    RecordingErrorHandler handler;
    for (int kind = 0; kind < 3; kind++)
    {
        Thrower thrower;
        thrower.kind = kind;
        Thread thread;
        thread.start(thrower);
        thread.join();
        EXPECT_FALSE(thread.isRunning());
    }
    EXPECT_EQ(handler.seen(),
              (std::vector<std::string>{"kivo:Invalid argument: bad", "std:boom", "unknown"}));
}

// The probe reads the priority through the Thread object from inside the run, after it was set on
// a thread that had not started.
TEST(Thread, PriorityIsKeptBeforeTheStartAndAppliedWithIt)
{
    Thread thread;
    EXPECT_EQ(thread.getPriority(), Thread::PRIO_NORMAL);
    thread.setPriority(Thread::PRIO_LOWEST);
    EXPECT_EQ(thread.getPriority(), Thread::PRIO_LOWEST);
    Probe probe;
    thread.start(probe);
    thread.join();
    EXPECT_EQ(probe.priority, Thread::PRIO_LOWEST);
}

TEST(Thread, TheRequestedStackSizeIsUsed)
{
    const int size = 4 * 1024 * 1024;
    Thread thread;
    thread.setStackSize(size);
    EXPECT_EQ(thread.getStackSize(), size);
    Probe probe;
    thread.start(probe);
    thread.join();
    // The system may round the size up, so the request is a lower bound.
    EXPECT_GE(probe.stackSize, size_t(size));
}

TEST(Thread, SleepWaitsAtLeastTheTime)
{
    // A steady clock is not moved by changes of the system time. There is no upper bound, since a
    // sleep may overrun on a busy machine.
    auto start = std::chrono::steady_clock::now();
    Thread::sleep(20);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(20));
    Thread::yield();
}
