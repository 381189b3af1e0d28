#include "../src/connectionwake.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace Kivo::Drovik::TCP;

namespace
{

Kivo::Deadline after(long milliseconds)
{
    return Kivo::Deadline::after(Kivo::Timespan(milliseconds * Kivo::Timespan::MILLISECONDS));
}

} // namespace

// A set before the wait is kept for it, and taken by it: the next wait
// sleeps until its deadline.
TEST(ConnectionWakeTest, ASetIsKeptForTheNextWaitAndTakenOnce)
{
    ConnectionWake wake;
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
TEST(ConnectionWakeTest, ASleepingWaiterWakesForEachSet)
{
    ConnectionWake wake;
    ConnectionWake done;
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
