#include "kivo/monotonicclock.h"

#include <gtest/gtest.h>

using Kivo::MonotonicClock;
using Kivo::Timespan;

TEST(MonotonicClock, ZeroSetsNoDeadline)
{
    EXPECT_EQ(MonotonicClock::NEVER, MonotonicClock::deadlineAfter(Timespan(0)));
    EXPECT_EQ(MonotonicClock::NEVER, MonotonicClock::deadlineAfter(Timespan(-1)));
    const MonotonicClock::TimeVal before = MonotonicClock::now();
    const MonotonicClock::TimeVal deadline = MonotonicClock::deadlineAfter(Timespan(2, 0));
    EXPECT_GE(deadline, before + 2 * Timespan::SECONDS);
    EXPECT_LE(deadline, MonotonicClock::now() + 2 * Timespan::SECONDS);
}
