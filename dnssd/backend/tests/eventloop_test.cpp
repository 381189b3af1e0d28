/*
 * Tests the loop that waits on DNS-SD references and runs their callbacks on the thread that
 * executes it. A test opens a browse on the fake library, hands the reference over with add,
 * queues replies and watches a Counter or the number of deallocations. With the loop running, a
 * removed reference is freed some time after remove returns, so tests wait for that with
 * eventually.
 */
#include "fakelibrarytest.h"
#include "kivo/dnssd/backend/eventloop.h"
#include "kivo/thread.h"

#include <atomic>
#include <thread>

using namespace Kivo::DNSSD::Bonjour;

namespace
{

// Counts the replies of a browse and where they ran; may hand its own
// reference back to the loop, as the one-shot operations do.
struct Counter
{
    EventLoop* pLoop = nullptr;
    bool removeSelf = false;
    // Atomic because callbacks write these on the loop thread while the test thread reads them.
    std::atomic<int> replies{0};
    std::atomic<bool> onOtherThread{false};
    // Taken when the Counter is built, so it has to be created on the test thread.
    std::thread::id testThread = std::this_thread::get_id();
};

void countReply(DNSServiceRef sdRef, DNSServiceFlags, std::uint32_t, DNSServiceErrorType, const char*,
                const char*, const char*, void* context)
{
    Counter* counter = static_cast<Counter*>(context);
    // Stored before replies is raised, so a test that has seen the count can rely on this flag.
    counter->onOtherThread = std::this_thread::get_id() != counter->testThread;
    if (counter->removeSelf)
        counter->pLoop->remove(sdRef);
    ++counter->replies;
}

class EventLoopTest : public Kivo::Test::FakeLibraryTest
{
protected:
    void TearDown() override
    {
        // The thread must have ended before shutdown frees what is left, or the loop could still
        // be using a reference.
        stopLoop();
        loop.shutdown();
        FakeLibraryTest::TearDown();
    }

    // Opens a browse without adding it to the loop, so each test chooses when the loop learns of
    // it.
    DNSServiceRef open(Counter& counter)
    {
        counter.pLoop = &loop;
        DNSServiceRef ref = nullptr;
        EXPECT_EQ(0, DNSServiceBrowse(&ref, 0, 0, "_test._tcp", nullptr, countReply, &counter));
        return ref;
    }

    void startLoop()
    {
        thread.start(loop);
        running = true;
    }

    void stopLoop()
    {
        // Lets a test stop the loop itself and TearDown call this again without a second join.
        if (running)
        {
            loop.stop();
            thread.join();
            running = false;
        }
    }

    EventLoop loop;
    Kivo::Thread thread;
    bool running = false;
};

} // namespace

TEST_F(EventLoopTest, IdleLoopRunsUntilStopped)
{
    startLoop();
    // With no reference to wait on, the loop must keep running rather than return.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_TRUE(thread.isRunning());
    stopLoop();
    EXPECT_FALSE(thread.isRunning());
}

TEST_F(EventLoopTest, AddedReferenceHasItsWaitingRepliesProcessedOnTheLoopThread)
{
    Counter counter;
    startLoop();
    DNSServiceRef ref = open(counter);
    // Both replies are waiting before the loop knows the reference, so add must be enough to get
    // them processed.
    replyBrowse(ref, 0x2, 0, 0, "a", "_test._tcp", "local.");
    replyBrowse(ref, 0x2, 0, 0, "b", "_test._tcp", "local.");
    loop.add(ref);

    ASSERT_TRUE(eventually([&] { return counter.replies == 2; }));
    EXPECT_TRUE(counter.onOtherThread);

    loop.remove(ref);
    ASSERT_TRUE(eventually([] { return FakeDNSSD::deallocations() == 1; }));
}

TEST_F(EventLoopTest, RemovedReferenceIsFreedInsteadOfProcessed)
{
    Counter counter;
    DNSServiceRef ref = open(counter);
    loop.add(ref);
    startLoop();
    {
        // Both under the lock, so the loop sees the reply only after the removal.
        EventLoop::ScopedLock lock(loop);
        replyBrowse(ref, 0x2, 0, 0, "a", "_test._tcp", "local.");
        loop.remove(ref);
    }
    ASSERT_TRUE(eventually([] { return FakeDNSSD::deallocations() == 1; }));
    // After the join no late callback can change the count.
    stopLoop();
    EXPECT_EQ(0, counter.replies);
    EXPECT_EQ(1, FakeDNSSD::deallocations());
}

TEST_F(EventLoopTest, HandlerMayHandItsOwnReferenceBack)
{
    Counter counter;
    counter.removeSelf = true;
    DNSServiceRef ref = open(counter);
    loop.add(ref);
    replyBrowse(ref, 0x2, 0, 0, "a", "_test._tcp", "local.");
    startLoop();
    ASSERT_TRUE(eventually([] { return FakeDNSSD::deallocations() == 1; }));
    // The reference must be freed only after the callback has returned, and by then the count has
    // been raised.
    EXPECT_EQ(1, counter.replies);
}

TEST_F(EventLoopTest, ShutdownFreesEachRemainingReferenceOnce)
{
    Counter first;
    Counter second;
    loop.add(open(first));
    loop.add(open(second));
    startLoop();
    stopLoop();

    loop.shutdown();
    EXPECT_EQ(2, FakeDNSSD::deallocations());
    // The first shutdown must forget what it freed, or this call would free it again.
    loop.shutdown();
    EXPECT_EQ(2, FakeDNSSD::deallocations());
}

TEST_F(EventLoopTest, ReferenceHandedBackTwiceIsFreedOnce)
{
    Counter counter;
    DNSServiceRef ref = open(counter);
    loop.add(ref);
    startLoop();
    loop.remove(ref);
    ASSERT_TRUE(eventually([] { return FakeDNSSD::deallocations() == 1; }));
    // The reference is already freed, so the loop must ignore it. The wait gives a wrong second
    // deallocation time to show up.
    loop.remove(ref);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(1, FakeDNSSD::deallocations());
}
