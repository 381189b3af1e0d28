/*
 * Exercises a queue that hands out notifications when their due time comes. Helpers enqueue
 * entries that carry their own due time, and takeOnTime compares it with the clock at hand-out, so
 * an early delivery fails in whichever test uses it. A consumer thread stores its text first and
 * sets an atomic flag last, and the test reads the text after joining. The sleeps and limits leave
 * margins between due times and the events that must come before them.
 */
#include "kivo/timednotificationqueue.h"

#include "kivo/testsupport/waituntil.h"
#include "kivo/thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

using namespace Kivo;
using Kivo::Test::waitUntil;

namespace
{

class DueNotification : public Notification
{
public:
    DueNotification(const std::string& text, Timestamp due) : text(text), due(due) {}
    const std::string text;
    const Timestamp due;
};

Timestamp inMilliseconds(Int64 ms)
{
    return Timestamp() + ms * 1000;
}

void enqueue(TimedNotificationQueue& queue, const std::string& text, Timestamp due)
{
    // The same due time goes to the queue and into the notification, which lets takeOnTime judge
    // the queue by it.
    queue.enqueueNotification(new DueNotification(text, due), due);
}

// Takes one notification; checks that it was not handed out before its due
// time and returns its text ("" for null).
std::string takeOnTime(Notification* pNf)
{
    Notification::Ptr p(pNf);
    if (!p)
        return "";
    // The cast holds only for entries made by enqueue(); a test that queues a plain Notification
    // must not use this helper.
    auto* pDue = static_cast<DueNotification*>(p.get());
    EXPECT_LE(pDue->due, Timestamp()) << pDue->text << " came early";
    return pDue->text;
}

} // namespace

TEST(TimedNotificationQueue, HandsOutInOrderOfDueTimeAndNeverEarly)
{
    TimedNotificationQueue queue;
    enqueue(queue, "third", inMilliseconds(90));
    enqueue(queue, "first", inMilliseconds(30));
    enqueue(queue, "second", inMilliseconds(60));
    EXPECT_EQ(queue.size(), 3);
    EXPECT_EQ(queue.dequeueNotification(), nullptr) << "nothing is due yet";
    EXPECT_EQ(queue.waitDequeueNotification(0), nullptr);
    std::string order;
    order += takeOnTime(queue.waitDequeueNotification());
    order += " " + takeOnTime(queue.waitDequeueNotification(10000));
    order += " " + takeOnTime(queue.waitDequeueNotification());
    EXPECT_EQ(order, "first second third");
    EXPECT_TRUE(queue.empty());
}

TEST(TimedNotificationQueue, EqualDueTimesKeepTheirOrderAndPastOnesComeAtOnce)
{
    TimedNotificationQueue queue;
    // Taken once for all four entries, since a fresh call for each could give differing times and
    // the order would no longer rest on insertion.
    Timestamp past = inMilliseconds(-1000);
    for (const char* text : {"a", "b", "c", "d"})
        enqueue(queue, text, past);
    std::string order = takeOnTime(queue.dequeueNotification());
    order += takeOnTime(queue.waitDequeueNotification(0));
    order += takeOnTime(queue.waitDequeueNotification());
    order += takeOnTime(queue.waitDequeueNotification(10000));
    EXPECT_EQ(order, "abcd");
}

TEST(TimedNotificationQueue, AnEarlierEntryWakesTheWaitingConsumer)
{
    TimedNotificationQueue queue;
    enqueue(queue, "late", inMilliseconds(10000));
    std::atomic<bool> done(false);
    std::string taken;
    std::thread consumer(
        [&]
        {
            taken = takeOnTime(queue.waitDequeueNotification());
            done = true;
        });
    Thread::sleep(20); // lets the consumer start its long wait
    enqueue(queue, "early", inMilliseconds(50));
    // The limit of 5 seconds is below the 10 seconds of the first entry, so it is met only if the
    // new entry cuts the running wait short.
    ASSERT_TRUE(waitUntil([&] { return done.load(); }, std::chrono::seconds(5)));
    consumer.join();
    EXPECT_EQ(taken, "early");
    EXPECT_EQ(queue.size(), 1);
}

TEST(TimedNotificationQueue, AConsumerSurvivesTheQueueBeingClearedWhileItWaits)
{
    // The entries are due well after the clear, so a slow machine cannot
    // make them due before it.
    TimedNotificationQueue queue;
    enqueue(queue, "cleared", inMilliseconds(100));
    std::atomic<bool> done(false);
    std::string taken;
    std::thread consumer(
        [&]
        {
            taken = takeOnTime(queue.waitDequeueNotification());
            done = true;
        });
    Thread::sleep(10);
    queue.clear(); // no enqueue, so nothing wakes the consumer before its time
    // Sleeps past the cleared entry's due time of 100 ms, so the consumer has time to wake, find
    // nothing and go back to waiting.
    Thread::sleep(200);
    EXPECT_FALSE(done) << "a cleared entry is not handed out";
    enqueue(queue, "next", inMilliseconds(0));
    ASSERT_TRUE(waitUntil([&] { return done.load(); }, std::chrono::seconds(5)));
    consumer.join();
    EXPECT_EQ(taken, "next");

    enqueue(queue, "cleared", inMilliseconds(100));
    std::thread clearer(
        [&]
        {
            Thread::sleep(10);
            queue.clear();
        });
    // The wait of 200 ms outlasts the entry's 100 ms, so it covers waking for an entry that is
    // gone and then running into its own limit.
    EXPECT_EQ(queue.waitDequeueNotification(200), nullptr);
    clearer.join();
}

TEST(TimedNotificationQueue, ATimedWaitGivesUpWhenNothingBecomesDue)
{
    TimedNotificationQueue queue;
    enqueue(queue, "later", inMilliseconds(10000));
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(queue.waitDequeueNotification(50), nullptr);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(50));
    EXPECT_EQ(queue.size(), 1);
    queue.clear();
    EXPECT_TRUE(queue.empty());
}

TEST(TimedNotificationQueue, DeadlinesFallDueOnEitherClockAndNeverNever)
{
    for (TimedNotificationQueue::Clock clock :
         {TimedNotificationQueue::Clock::MONOTONIC, TimedNotificationQueue::Clock::WALL})
    {
        TimedNotificationQueue queue(clock);
        // The entry that is never due goes in first and must not hold back the one due in 30 ms;
        // it is still there at the end, hence size 1.
        queue.enqueueNotification(new Notification, Deadline::never());
        const Deadline due = Deadline::after(Timespan(30 * Timespan::MILLISECONDS));
        queue.enqueueNotification(new Notification, due);
        EXPECT_EQ(queue.dequeueNotification(), nullptr) << "nothing is due yet";
        Notification::Ptr pNf(queue.waitDequeueNotification(5000));
        EXPECT_TRUE(pNf);
        EXPECT_TRUE(due.hasPassed()) << "handed out early";
        EXPECT_EQ(queue.waitDequeueNotification(50), nullptr) << "never is never due";
        EXPECT_EQ(queue.size(), 1);
    }
}

TEST(TimedNotificationQueue, NullIsRefused)
{
    TimedNotificationQueue queue;
    EXPECT_THROW(queue.enqueueNotification(nullptr, Timestamp()), NullPointerException);
    EXPECT_TRUE(queue.empty());
}
