/*
 * Checks how time-outs become points on the monotonic clock, and how a Deadline turns back into
 * the forms that waiting calls take. Two readings of zero are kept apart: deadlineAfter() and
 * Deadline::after() take it as no limit, Deadline::within() as already due. Values count
 * microseconds.
 */
#include "kivo/deadline.h"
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
    // The clock runs on during the test, so the deadline is bracketed by a reading taken before
    // the call and one taken after it.
    EXPECT_GE(deadline, before + 2 * Timespan::SECONDS);
    EXPECT_LE(deadline, MonotonicClock::now() + 2 * Timespan::SECONDS);
}

TEST(Deadline, NeverIsSpelledOnceAndOutlastsEveryWait)
{
    const Kivo::Deadline never = Kivo::Deadline::never();
    EXPECT_TRUE(never.isNever());
    EXPECT_EQ(never, Kivo::Deadline());
    EXPECT_EQ(never, Kivo::Deadline::after(Timespan(0)));
    EXPECT_EQ(never, Kivo::Deadline::after(Timespan(-5)));
    // A time-out past the clock's range has no end either, not one long past.
    EXPECT_EQ(never, Kivo::Deadline::after(Timespan(MonotonicClock::NEVER)));
    // Adding the current time to this value would exceed the largest one, so the result must
    // settle at NEVER instead of wrapping round.
    EXPECT_EQ(never, Kivo::Deadline::after(Timespan(MonotonicClock::NEVER - 1)));
    EXPECT_FALSE(never.hasPassed());
    // A negative time-out makes poll() wait without limit.
    EXPECT_EQ(-1, never.remainingMilliseconds());
    EXPECT_EQ(std::chrono::steady_clock::time_point::max(), never.timePoint());
    EXPECT_EQ(MonotonicClock::NEVER, never.remaining().totalMicroseconds());
}

TEST(Deadline, ConvertsToEachWaitAtTheSameMoment)
{
    const Kivo::Deadline soon = Kivo::Deadline::after(Timespan(0, 1500));
    EXPECT_FALSE(soon.isNever());
    EXPECT_LT(soon, Kivo::Deadline::never());
    EXPECT_EQ(soon, Kivo::Deadline::earliest(Kivo::Deadline::never(), soon));
    // 1.5 ms left rounds up to 2 ms, so that a poll does not wake before it.
    EXPECT_GE(soon.remainingMilliseconds(), 1);
    EXPECT_LE(soon.remainingMilliseconds(), 2);
    // The argument caps the result: with up to 2 ms left, a cap of 1 gives 1.
    EXPECT_EQ(1, soon.remainingMilliseconds(1));
    const auto viaChrono =
        std::chrono::duration_cast<std::chrono::microseconds>(soon.timePoint().time_since_epoch());
    EXPECT_EQ(soon.value(), viaChrono.count());

    // One microsecond ago is enough to count as passed; the time left is then 0, not negative,
    // since -1 would mean an endless wait.
    const Kivo::Deadline past = Kivo::Deadline::at(MonotonicClock::now() - 1);
    EXPECT_TRUE(past.hasPassed());
    EXPECT_EQ(0, past.remaining().totalMicroseconds());
    EXPECT_EQ(0, past.remainingMilliseconds());
}

TEST(Deadline, WithinTakesNoDelayAsAtOnce)
{
    // The same delays given to after() yield a deadline that never comes.
    for (const Timespan delay : {Timespan(0), Timespan(-5)})
    {
        const Kivo::Deadline now = Kivo::Deadline::within(delay);
        EXPECT_FALSE(now.isNever());
        EXPECT_TRUE(now.hasPassed());
        EXPECT_EQ(0, now.remainingMilliseconds());
    }
    const MonotonicClock::TimeVal before = MonotonicClock::now();
    const Kivo::Deadline soon = Kivo::Deadline::within(Timespan(2, 0));
    EXPECT_GE(soon.value(), before + 2 * Timespan::SECONDS);
    EXPECT_LE(soon.value(), MonotonicClock::now() + 2 * Timespan::SECONDS);
    // A delay past the clock's range ends never, not long ago.
    EXPECT_TRUE(Kivo::Deadline::within(Timespan(MonotonicClock::NEVER - 1)).isNever());
}
