/*
 * Polls a condition until it holds or the timeout passes, testing it before the deadline so that
 * even a zero timeout gives it one try.
 */
#include "kivo/testsupport/waituntil.h"

#include <thread>

namespace Kivo {
namespace Test {

bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout,
               std::chrono::milliseconds interval)
{
    // The steady clock is unaffected by changes to the wall clock.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;)
    {
        if (condition())
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(interval);
    }
}

} // namespace Test
} // namespace Kivo
