/*
 * Tests variables that hold a separate value for each thread: creation on first use, separation
 * between variables and between threads, and destruction. A thread started by the library keeps
 * its values in its Thread object, so they outlast the run and go with that object or with an
 * explicit clear. Threads started in other ways, the main thread among them, share one storage.
 */
#include "kivo/threadlocal.h"

#include "kivo/thread.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

using namespace Kivo;

namespace {

// Thread-local variables have static storage duration: their addresses are
// their keys.
ThreadLocal<int> counter;
// Has the same type as counter, so a value kept by type alone would be shared and the first test
// would notice.
ThreadLocal<int> otherCounter;
ThreadLocal<std::string> text;

// Counts the values alive, to see when a storage destroys them.
struct Tracked
{
    // Atomic because a value is created on the worker but destroyed on the thread that destroys
    // the Thread.
    static std::atomic<int> alive;
    Tracked() { ++alive; }
    ~Tracked() { --alive; }
    int value = 0;
};
std::atomic<int> Tracked::alive(0);
ThreadLocal<Tracked> tracked;

} // namespace

TEST(ThreadLocal, EachVariableHasItsOwnDefaultConstructedValue)
{
    struct Task : Runnable
    {
        int first = -1, second = -1;
        std::string empty = "not default";
        void run() override
        {
            empty = *text;
            *counter = 1;
            *otherCounter = 2;
            // Read after both writes: if the two variables shared a value, this would be 2.
            first = *counter;
            second = otherCounter.get();
        }
    } task;
    Thread thread;
    thread.start(task);
    thread.join();
    EXPECT_EQ(task.first, 1);
    EXPECT_EQ(task.second, 2);
    EXPECT_EQ(task.empty, "");
}

TEST(ThreadLocal, EachThreadHasItsOwnValue)
{
    struct Task : Runnable
    {
        int add = 0, seen = 0;
        void run() override
        {
            // The totals are 1000 times 1 and 1000 times 2; a value shared by the two threads
            // would mix the sums.
            for (int i = 0; i < 1000; i++)
                *counter += add;
            seen = *counter;
        }
    } one, two;
    one.add = 1;
    two.add = 2;
    Thread t1, t2;
    t1.start(one);
    t2.start(two);
    t1.join();
    t2.join();
    EXPECT_EQ(one.seen, 1000);
    EXPECT_EQ(two.seen, 2000);
}

TEST(ThreadLocal, ThreadsNotStartedByTheLibraryShareOneStorage)
{
    *counter = 7;
    int seen = 0;
    std::thread outside([&] {
        seen = *counter;
        *counter = 8;
    });
    // The join orders the two threads' use of the shared value, so the 8 can be read without a
    // lock.
    outside.join();
    EXPECT_EQ(seen, 7);
    EXPECT_EQ(*counter, 8);
    ThreadLocalStorage::clear();
    EXPECT_EQ(*counter, 8) << "the shared storage is never cleared";
}

TEST(ThreadLocal, ValuesLiveUntilTheStorageIsClearedOrTheThreadIsDestroyed)
{
    struct Task : Runnable
    {
        int afterClear = -1;
        void run() override
        {
            tracked->value = 5;
            // Destroys the first value. The next access creates another with value 0, so one stays
            // alive when the run ends.
            ThreadLocalStorage::clear();
            afterClear = tracked->value;
        }
    } task;
    // Taken as a baseline, so the checks count only the values this test adds.
    const int before = Tracked::alive;
    {
        Thread thread;
        thread.start(task);
        thread.join();
        EXPECT_EQ(task.afterClear, 0) << "a cleared storage starts afresh";
        EXPECT_EQ(Tracked::alive, before + 1) << "the value stays after the thread ended";
    }
    EXPECT_EQ(Tracked::alive, before) << "and goes with the Thread";
}
