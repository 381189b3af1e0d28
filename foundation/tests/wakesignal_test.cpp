#include "kivo/wakesignal.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace Kivo;

namespace
{

Deadline after(long milliseconds)
{
    return Deadline::after(Timespan(milliseconds * Timespan::MILLISECONDS));
}

// A deadline that has passed already: the wait only looks.
Deadline now()
{
    return Deadline::at(MonotonicClock::now());
}

} // namespace

TEST(WakeSignal, TheWaiterSeesTheSignalAndWhatCameBeforeItWhenEverItIsSet)
{
    // Set before the wait: seen at once; never set: the time passes.
    {
        WakeSignal signal;
        signal.set();
        EXPECT_TRUE(signal.waitUntil(now()));
    }
    {
        WakeSignal signal;
        EXPECT_FALSE(signal.waitUntil(after(5)));
    }
    // Set while the waiter sleeps, or about to, many times over: each waiter
    // wakes and sees what the setter wrote; one whose time passed first
    // still sees a later set.
    for (int round = 0; round < 200; ++round)
    {
        WakeSignal signal;
        int handed = 0;
        std::thread setter(
            [&]
            {
                if (round % 2 != 0)
                    std::this_thread::sleep_for(std::chrono::microseconds(50));
                handed = round + 1;
                signal.set();
            });
        if (!signal.waitUntil(round % 3 == 0 ? now() : after(100)))
            signal.waitUntil(Deadline::never());
        EXPECT_EQ(round + 1, handed);
        setter.join();
    }
}

// A set before the wait is kept for it, and taken by it: the next wait
// sleeps until its deadline.
TEST(WakeSignal, ASetIsKeptForTheNextWaitAndTakenOnce)
{
    WakeSignal wake;
    wake.set();
    wake.set();
    EXPECT_TRUE(wake.waitUntil(after(5000)));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(wake.waitUntil(after(50)));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(45));

    wake.set();
    wake.clear();
    EXPECT_FALSE(wake.waitUntil(after(10)));
}

// A waiter asleep on the word wakes for a set from another thread, round
// after round, and sees what the setter wrote before it.
TEST(WakeSignal, ASleepingWaiterWakesForEachSet)
{
    WakeSignal wake;
    WakeSignal done;
    int written = 0;
    std::atomic<bool> stop{false};
    const int ROUNDS = 200;
    std::thread setter(
        [&]
        {
            for (int i = 1; i <= ROUNDS && !stop; ++i)
            {
                written = i;
                wake.set();
                // The waiter has taken this round before the next begins.
                if (!done.waitUntil(after(2000)))
                    stop = true;
            }
        });
    // Each round takes a wake-up; one lost would take the wait's deadline.
    const auto start = std::chrono::steady_clock::now();
    int seen = 0;
    for (int i = 1; i <= ROUNDS; ++i)
    {
        if (!wake.waitUntil(after(2000)) ||
            std::chrono::steady_clock::now() - start > std::chrono::milliseconds(1500))
            break;
        seen = written;
        EXPECT_EQ(seen, i);
        done.set();
    }
    stop = true;
    done.set();
    setter.join();
    EXPECT_EQ(seen, ROUNDS);
}
