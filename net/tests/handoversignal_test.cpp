#include "../src/handoversignal.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace Kivo::Net;

TEST(HandOverSignal, TheWaiterSeesTheSignalAndWhatCameBeforeItWhenEverItIsSet)
{
    // Set before the wait: seen at once; never set: the time passes.
    {
        HandOverSignal signal;
        signal.set();
        EXPECT_TRUE(signal.waitFor(std::chrono::milliseconds(0)));
    }
    {
        HandOverSignal signal;
        EXPECT_FALSE(signal.waitFor(std::chrono::milliseconds(5)));
    }
    // Set while the waiter sleeps, or about to, many times over: each waiter
    // wakes and sees what the setter wrote; one whose time passed first
    // still sees a later set.
    for (int round = 0; round < 200; ++round)
    {
        HandOverSignal signal;
        int handed = 0;
        std::thread setter(
            [&]
            {
                if (round % 2 != 0)
                    std::this_thread::sleep_for(std::chrono::microseconds(50));
                handed = round + 1;
                signal.set();
            });
        if (!signal.waitFor(std::chrono::milliseconds(round % 3 == 0 ? 0 : 100)))
            signal.wait();
        EXPECT_EQ(round + 1, handed);
        setter.join();
    }
}
