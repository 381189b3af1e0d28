/*
 * Exercises mutexes, a singleton holder, events, semaphores and a reader-writer lock with real
 * threads. Mutex ownership is probed from a second thread, since the thread that holds a recursive
 * mutex could simply lock it again. Results from other threads travel in atomics, or in plain
 * variables read after a join or under the lock being tested. Several waits carry a timeout, so
 * that a lost wake-up shows as a failure instead of a hang.
 */
#include "kivo/event.h"
#include "kivo/mutex.h"
#include "kivo/rwlock.h"
#include "kivo/semaphore.h"
#include "kivo/singletonholder.h"
#include "kivo/testsupport/waituntil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

using namespace Kivo;
using Kivo::Test::waitUntil;

namespace {

// Runs a function on another thread and joins it at the end of the scope.
class Background
{
public:
    template <class F>
    explicit Background(F f) : _thread(f)
    {
    }
    // join may have run already, and joining twice would throw; a std::thread destroyed while
    // joinable would end the program.
    ~Background()
    {
        if (_thread.joinable())
            _thread.join();
    }
    void join() { _thread.join(); }

private:
    std::thread _thread;
};

// Tells whether another thread can take the mutex within the given time. The lock is given back by
// the thread that took it, and the join makes reading result free of a race.
template <class M>
bool lockedElsewhere(M& mutex, long milliseconds)
{
    bool result = false;
    std::thread t([&] {
        result = mutex.tryLock(milliseconds);
        if (result)
            mutex.unlock();
    });
    t.join();
    return result;
}

} // namespace

template <class M>
class MutexTest : public testing::Test
{
};

using MutexTypes = testing::Types<Mutex, FastMutex>;
TYPED_TEST_SUITE(MutexTest, MutexTypes);

TYPED_TEST(MutexTest, IsRecursiveAndThreadOwned)
{
    TypeParam mutex;
    EXPECT_TRUE(mutex.tryLock(0));
    EXPECT_TRUE(mutex.tryLock(10)) << "the owner locks again at once";
    mutex.unlock();
    EXPECT_FALSE(lockedElsewhere(mutex, 0)) << "one level of ownership remains";
    mutex.unlock();
    EXPECT_TRUE(lockedElsewhere(mutex, 0));
}

TYPED_TEST(MutexTest, TryLockTimesOutWithFalse)
{
    TypeParam mutex;
    mutex.lock();
    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(lockedElsewhere(mutex, 30));
    // Only a lower bound is checked, so a slow machine cannot fail the test.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(30));
    mutex.unlock();
}

TYPED_TEST(MutexTest, ScopedLocksReleaseOnExceptionAndExactlyOnce)
{
    TypeParam mutex;
    try
    {
        typename TypeParam::ScopedLock lock(mutex);
        throw std::runtime_error("inside");
    }
    catch (const std::runtime_error&)
    {
    }
    EXPECT_TRUE(lockedElsewhere(mutex, 0));

    {
        UnlockableScopedLock<TypeParam> lock(mutex);
        EXPECT_FALSE(lockedElsewhere(mutex, 0));
        lock.unlock();
        EXPECT_TRUE(lockedElsewhere(mutex, 0));
        // If the destructor released the mutex again after unlock, it would take away this level,
        // and the check behind the scope would find the mutex free.
        mutex.lock(); // held by this thread beyond the scope's end
    }
    EXPECT_FALSE(lockedElsewhere(mutex, 0)) << "the scope released only its own level";
    mutex.unlock();
}

TYPED_TEST(MutexTest, GuardsACounterUnderContention)
{
    TypeParam mutex;
    // Not atomic, so increments could get lost if two threads held the mutex at once.
    long counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 20000; ++i)
            {
                typename TypeParam::ScopedLock lock(mutex);
                ++counter;
            }
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(counter, 8 * 20000);
}

namespace {

struct Counted
{
    static std::atomic<int> constructed;
    Counted()
    {
        ++constructed;
        // The pause keeps construction open long enough for other threads to ask for the object
        // meanwhile.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
};

std::atomic<int> Counted::constructed{0};

} // namespace

TEST(SingletonHolder, ConcurrentFirstUseCreatesOneObject)
{
    SingletonHolder<Counted> holder;
    std::vector<Counted*> seen(8, nullptr);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] { seen[t] = holder.get(); });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(Counted::constructed.load(), 1);
    for (Counted* p : seen)
        EXPECT_EQ(p, seen[0]);
}

TEST(Event, AutoResetReleasesOneWaiterPerSet)
{
    Event event(true);
    EXPECT_FALSE(event.tryWait(0));
    event.set();
    event.set();
    EXPECT_TRUE(event.tryWait(0));
    EXPECT_FALSE(event.tryWait(0)) << "two sets before a wait release one waiter";

    std::atomic<int> woken{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 3; ++i)
        waiters.emplace_back([&] {
            if (event.tryWait(5000))
                ++woken;
        });
    for (int i = 1; i <= 3; ++i)
    {
        event.set();
        // Each set waits for its waiter to wake, because two sets in a row could merge into one
        // and leave a waiter to time out.
        ASSERT_TRUE(waitUntil([&] { return woken.load() == i; })) << "set #" << i;
    }
    for (auto& w : waiters)
        w.join();
    EXPECT_THROW(event.wait(1), TimeoutException);
}

TEST(Event, ManualResetReleasesEveryWaiterUntilReset)
{
    Event event(false);
    std::atomic<int> woken{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 4; ++i)
        waiters.emplace_back([&] {
            event.wait();
            ++woken;
        });
    // Threads that reach wait after this call pass as well, since the event stays set until reset.
    event.set();
    for (auto& w : waiters)
        w.join();
    EXPECT_EQ(woken.load(), 4);
    EXPECT_TRUE(event.tryWait(0));
    EXPECT_TRUE(event.tryWait(0));
    event.reset();
    EXPECT_FALSE(event.tryWait(0));
}

TEST(Event, NoLostWakeUpInPingPong)
{
    Event ping(true);
    Event pong(true);
    const int rounds = 20000;
    std::thread partner([&] {
        for (int i = 0; i < rounds; ++i)
        {
            ping.wait();
            pong.set();
        }
    });
    for (int i = 0; i < rounds; ++i)
    {
        ping.set();
        // The partner answers only after taking ping, so sets cannot merge and each round needs
        // exactly one wake-up on either side.
        ASSERT_TRUE(pong.tryWait(10000)) << "lost wake-up in round " << i;
    }
    partner.join();
}

TEST(Semaphore, CountsDownAndRefusesToExceedItsMaximum)
{
    // One argument sets both the start count and the maximum: two waits pass, two sets refill, and
    // the third set fails without costing a count.
    Semaphore sem(2);
    sem.wait();
    sem.wait();
    EXPECT_FALSE(sem.tryWait(0));
    sem.set();
    sem.set();
    try
    {
        sem.set();
        FAIL() << "a third set exceeds the maximum";
    }
    catch (const SystemException& exc)
    {
        EXPECT_EQ(exc.message(), "cannot signal semaphore");
    }
    EXPECT_TRUE(sem.tryWait(0));
}

TEST(Semaphore, InvalidCountsAreAssertionViolations)
{
    // The start count must lie between 0 and the maximum, and the maximum must be above 0.
    EXPECT_THROW(Semaphore(3, 2), AssertionViolationException);
    EXPECT_THROW(Semaphore(-1, 1), AssertionViolationException);
    EXPECT_THROW(Semaphore(0, 0), AssertionViolationException);
    EXPECT_NO_THROW(Semaphore(0, 1));
}

TEST(Semaphore, ProducersAndConsumersBalance)
{
    // The maximum exceeds all 20000 sets, so producers cannot fail even if no consumer has run
    // yet. Consumers and producers each do 4 times 5000 steps; with fewer sets than waits a
    // consumer would block for good.
    Semaphore sem(0, 1000000);
    const int items = 20000;
    std::atomic<int> consumed{0};
    std::vector<std::thread> threads;
    for (int c = 0; c < 4; ++c)
        threads.emplace_back([&] {
            for (int i = 0; i < items / 4; ++i)
            {
                sem.wait();
                ++consumed;
            }
        });
    for (int p = 0; p < 4; ++p)
        threads.emplace_back([&] {
            for (int i = 0; i < items / 4; ++i)
                sem.set();
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(consumed.load(), items);
    EXPECT_FALSE(sem.tryWait(0));
}

TEST(RWLock, ReadersShareAndWritersExclude)
{
    RWLock lock;
    lock.readLock();
    EXPECT_TRUE(lock.tryReadLock()) << "two readers hold the lock together";
    // Starts as true so that an attempt that never ran cannot pass for a refusal.
    bool writer = true;
    Background([&] { writer = lock.tryWriteLock(); }).join();
    EXPECT_FALSE(writer);
    lock.unlock();
    Background([&] { writer = lock.tryWriteLock(); }).join();
    EXPECT_FALSE(writer) << "the second reader still holds it";
    lock.unlock();
    EXPECT_TRUE(lock.tryWriteLock());
    bool reader = true;
    Background([&] { reader = lock.tryReadLock(); }).join();
    EXPECT_FALSE(reader);
    lock.unlock();
    EXPECT_TRUE(lock.tryReadLock());
    lock.unlock();
}

TEST(RWLock, AWaitingWriterBlocksNewReaders)
{
    RWLock lock;
    lock.readLock();
    std::atomic<bool> writerIn{false};
    std::atomic<bool> readerIn{false};
    std::thread writer([&] {
        lock.writeLock();
        writerIn = true;
        lock.unlock();
    });
    // Once the writer waits, a new reader is refused and a blocking one waits.
    ASSERT_TRUE(waitUntil([&] {
        // A read lock gained here means that the writer is not waiting yet; it is given back at
        // once, or the extra level would keep the writer out below.
        if (!lock.tryReadLock())
            return true;
        lock.unlock();
        return false;
    }));
    std::thread reader([&] {
        lock.readLock();
        readerIn = true;
        // The writer sets its flag before it unlocks, so a reader let in after it must find the
        // flag set.
        EXPECT_TRUE(writerIn.load()) << "the reader entered before the waiting writer";
        lock.unlock();
    });
    // Gives both threads time to enter wrongly while the first read lock is still held.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(writerIn.load());
    EXPECT_FALSE(readerIn.load());
    lock.unlock();
    writer.join();
    reader.join();
    EXPECT_TRUE(readerIn.load());
}

TEST(RWLock, ScopedLocksKeepDataConsistentUnderContention)
{
    RWLock lock;
    // Plain integers changed together under the write lock; a reader that sees them differ has
    // overlapped a writer.
    int a = 0;
    int b = 0;
    std::atomic<bool> torn{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 5000; ++i)
            {
                ScopedRWLock guard(lock, true);
                ++a;
                ++b;
            }
        });
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 5000; ++i)
            {
                ScopedRWLock guard(lock);
                if (a != b)
                    torn = true;
            }
        });
    for (auto& t : threads)
        t.join();
    EXPECT_FALSE(torn.load());
    EXPECT_EQ(a, 20000);
}
