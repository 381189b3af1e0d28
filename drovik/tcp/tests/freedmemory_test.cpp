#include "../src/freedmemory.h"

#include <gtest/gtest.h>

using Kivo::Timespan;
using namespace Kivo::Drovik::TCP;

// The heap is the process's: the requests of many listeners' sweeps are
// served by one trim, done once the latest of them is due.
TEST(FreedMemoryTest, OneReleaseServesTheRequestsMadeBeforeIt)
{
    releaseFreedMemoryAfter(Timespan(0));
    releaseFreedMemoryAfter(Timespan(0));
    EXPECT_TRUE(releaseDueFreedMemory());
    EXPECT_FALSE(releaseDueFreedMemory());
    releaseFreedMemoryAfter(Timespan(0));
    releaseFreedMemoryAfter(Timespan(60 * Timespan::SECONDS));
    EXPECT_FALSE(releaseDueFreedMemory());
}
