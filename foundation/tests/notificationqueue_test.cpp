/*
 * Tests a queue that passes notifications from producers to consumers, who can poll, wait with or
 * without a time limit, or dispatch everything to a notification centre. The dequeue calls return
 * a plain pointer whose reference belongs to the caller, so the tests wrap it in a
 * Notification::Ptr at once. Null means that nothing was there, the time ran out or wakeUpAll()
 * ended the wait. The threaded tests poll with waitUntil() for the state they need before they go
 * on.
 */
#include "kivo/notificationqueue.h"

#include "kivo/abstractobserver.h"
#include "kivo/notificationcenter.h"
#include "kivo/testsupport/waituntil.h"
#include "kivo/thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

using namespace Kivo;
using Kivo::Test::waitUntil;

namespace {

class TextNotification : public Notification
{
public:
    explicit TextNotification(const std::string& text) : text(text) {}
    const std::string text;
};

// Takes one notification (plain pointer with a reference for the caller)
// and returns its text, "" for null.
std::string textOf(Notification* pNf)
{
    // Adopts the caller's reference without adding one, so the notification is released on return.
    Notification::Ptr p(pNf);
    return p ? static_cast<TextNotification*>(p.get())->text : "";
}

Notification::Ptr make(const std::string& text)
{
    return new TextNotification(text);
}

} // namespace

TEST(NotificationQueue, FirstInFirstOutAndUrgentOnesOvertake)
{
    NotificationQueue queue;
    EXPECT_EQ(queue.dequeueNotification(), nullptr) << "an empty queue gives null at once";
    queue.enqueueNotification(make("A"));
    queue.enqueueNotification(make("B"));
    queue.enqueueNotification(make("C"));
    queue.enqueueUrgentNotification(make("D"));
    queue.enqueueUrgentNotification(make("E"));
    EXPECT_EQ(queue.size(), 5);
    std::string order;
    while (!queue.empty())
        order += textOf(queue.dequeueNotification());
    // Urgent notifications go to the front, the latest foremost: D makes DABC, then E makes EDABC.
    EXPECT_EQ(order, "EDABC");
}

TEST(NotificationQueue, NullIsRefused)
{
    NotificationQueue queue;
    EXPECT_THROW(queue.enqueueNotification(nullptr), NullPointerException);
    EXPECT_THROW(queue.enqueueUrgentNotification(nullptr), NullPointerException);
    EXPECT_TRUE(queue.empty());
}

TEST(NotificationQueue, TheQueueHoldsAReferenceUntilTheNotificationIsTaken)
{
    NotificationQueue queue;
    Notification::Ptr pNf = make("A");
    queue.enqueueNotification(pNf);
    EXPECT_EQ(pNf->referenceCount(), 2);
    Notification::Ptr pOut(queue.dequeueNotification());
    EXPECT_EQ(pOut, pNf);
    // Taking the notification moves the queue's reference to pOut, so the count stays at 2 instead
    // of rising to 3.
    EXPECT_EQ(pNf->referenceCount(), 2);
    pOut = nullptr;
    EXPECT_EQ(pNf->referenceCount(), 1);
    EXPECT_EQ(pNf->name(), "(anonymous namespace)::TextNotification");
}

TEST(NotificationQueue, WaitingConsumersAreServedOldestFirst)
{
    NotificationQueue queue;
    std::string first, second;
    std::thread t1([&] { first = textOf(queue.waitDequeueNotification()); });
    // The first consumer must be waiting before the second starts, or their order would be open.
    ASSERT_TRUE(waitUntil([&] { return queue.hasIdleThreads(); }));
    std::thread t2([&] { second = textOf(queue.waitDequeueNotification(10000)); });
    // hasIdleThreads() is already true because of the first consumer, so it cannot tell when the
    // second begins to wait.
    Thread::sleep(20); // gives the second consumer time to start waiting
    queue.enqueueNotification(make("A"));
    t1.join();
    queue.enqueueNotification(make("B"));
    t2.join();
    EXPECT_EQ(first, "A");
    EXPECT_EQ(second, "B");
    EXPECT_EQ(queue.size(), 0);
    EXPECT_FALSE(queue.hasIdleThreads());
}

TEST(NotificationQueue, ATimedWaitOnAnEmptyQueueReturnsNull)
{
    NotificationQueue queue;
    std::atomic<bool> idleDuringWait(false);
    // The main thread is blocked in the timed wait below, so another thread has to see the
    // consumer counted as idle.
    std::thread watcher([&] { idleDuringWait = waitUntil([&] { return queue.hasIdleThreads(); }); });
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(queue.waitDequeueNotification(100), nullptr);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));
    watcher.join();
    EXPECT_TRUE(idleDuringWait);
    EXPECT_FALSE(queue.hasIdleThreads());
    queue.enqueueNotification(make("A"));
    // If the expired wait were still on record, this notification would be handed to it and the
    // size would be 0.
    EXPECT_EQ(queue.size(), 1) << "the timed-out consumer is no longer served";
    EXPECT_EQ(textOf(queue.waitDequeueNotification(0)), "A");
}

TEST(NotificationQueue, WakeUpAllReleasesEveryWaiterWithNull)
{
    NotificationQueue queue;
    std::atomic<int> released(0);
    std::vector<std::thread> consumers;
    for (int i = 0; i < 3; i++)
        consumers.emplace_back([&] {
            if (!queue.waitDequeueNotification())
                ++released;
        });
    // Every consumer must be waiting before the wake-up; until then, wake
    // up those that are.
    ASSERT_TRUE(waitUntil([&] {
        queue.wakeUpAll();
        return released == 3;
    }));
    for (auto& t : consumers)
        t.join();
    queue.enqueueNotification(make("A"));
    queue.wakeUpAll();
    // With nobody waiting, wakeUpAll() has no effect, and it does not drop what is queued.
    EXPECT_EQ(queue.size(), 1) << "queued notifications stay";
}

TEST(NotificationQueue, NoNotificationIsLostBetweenManyProducersAndConsumers)
{
    const int producers = 4, perProducer = 5000, consumers = 4;
    struct Numbered : Notification
    {
        explicit Numbered(int n) : n(n) {}
        const int n;
    };
    NotificationQueue queue;
    // One counter for each notification, indexed by its number: notification 7 of producer 2 has
    // number 2 * 5000 + 7 = 10007.
    std::vector<std::atomic<int>> received(producers * perProducer);
    std::atomic<int> total(0);
    std::atomic<int> running(consumers);
    std::vector<std::thread> threads;
    for (int c = 0; c < consumers; c++)
    {
        // Half wait without limit, half with short limits that often expire
        // while a producer hands a notification over.
        threads.emplace_back([&, c] {
            for (;;)
            {
                Notification::Ptr pNf(c % 2 ? queue.waitDequeueNotification(1)
                                            : queue.waitDequeueNotification());
                if (pNf)
                {
                    ++received[static_cast<Numbered*>(pNf.get())->n];
                    ++total;
                }
                else if (total == producers * perProducer)
                {
                    break;
                }
            }
            --running;
        });
    }
    for (int p = 0; p < producers; p++)
    {
        threads.emplace_back([&, p] {
            for (int i = 0; i < perProducer; i++)
            {
                Notification::Ptr pNf = new Numbered(p * perProducer + i);
                // Every tenth goes to the front, so both ways of enqueuing compete with the
                // expiring waits.
                if (i % 10 == 0)
                    queue.enqueueUrgentNotification(pNf);
                else
                    queue.enqueueNotification(pNf);
            }
        });
    }
    ASSERT_TRUE(waitUntil([&] { return total == producers * perProducer; }, std::chrono::seconds(60)));
    // Consumers without a time limit may be blocked on the empty queue by now. The wake-up is
    // repeated because one that checks the total and then starts to wait would miss a single call.
    ASSERT_TRUE(waitUntil([&] {
        queue.wakeUpAll();
        return running == 0;
    }));
    for (auto& t : threads)
        t.join();
    for (int i = 0; i < producers * perProducer; i++)
        ASSERT_EQ(received[i], 1) << "notification " << i;
    EXPECT_TRUE(queue.empty());
}

namespace {

// Records the texts posted to it; on "A" it has another thread enqueue "B"
// into the queue being dispatched, and waits for that thread.
class EnqueuingObserver : public AbstractObserver
{
public:
    // Holds references, so that the clone kept by the centre writes to the test's own variables.
    EnqueuingObserver(NotificationQueue& queue, std::vector<std::string>& texts, bool& enqueuedInTime)
        : _queue(queue), _texts(texts), _enqueuedInTime(enqueuedInTime)
    {
    }

    void notify(Notification* pNf) override
    {
        std::string text = static_cast<TextNotification*>(pNf)->text;
        _texts.push_back(text);
        if (text == "A")
        {
            // Enqueues from another thread because a lock held by the dispatching thread might be
            // recursive and let that thread through. The wait has a limit so that a blocked queue
            // shows up as false.
            auto done = std::async(std::launch::async, [this] { _queue.enqueueNotification(make("B")); });
            _enqueuedInTime = done.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
        }
    }
    // Identity is enough here, as the test never removes the observer.
    bool equals(const AbstractObserver& observer) const override { return &observer == this; }
    bool accepts(Notification*) const override { return true; }
    AbstractObserver* clone() const override { return new EnqueuingObserver(*this); }
    void disable() override {}

private:
    NotificationQueue& _queue;
    std::vector<std::string>& _texts;
    bool& _enqueuedInTime;
};

} // namespace

TEST(NotificationQueue, DispatchPostsEverythingAndLetsObserversUseTheQueue)
{
    NotificationQueue queue;
    NotificationCenter center;
    std::vector<std::string> texts;
    bool enqueuedInTime = false;
    center.addObserver(EnqueuingObserver(queue, texts, enqueuedInTime));
    queue.dispatch(center);
    EXPECT_TRUE(texts.empty()) << "an empty queue posts nothing";
    queue.enqueueNotification(make("A"));
    queue.enqueueNotification(make("C"));
    queue.dispatch(center);
    EXPECT_TRUE(enqueuedInTime) << "the queue is not locked while observers run";
    // B was enqueued while A was being delivered, so it lands behind C; dispatch() goes on until
    // the queue is empty and posts it in the same call.
    EXPECT_EQ(texts, (std::vector<std::string>{"A", "C", "B"}));
    EXPECT_TRUE(queue.empty());
}

TEST(NotificationQueue, TheDefaultQueueIsOneObject)
{
    EXPECT_EQ(&NotificationQueue::defaultQueue(), &NotificationQueue::defaultQueue());
}
