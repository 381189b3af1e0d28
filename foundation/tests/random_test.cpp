/*
 * Pins down the number sequences of Random for given state sizes and seeds, so a change to the
 * generator shows up as a changed value. It also checks the accepted sizes, the bounds of the
 * results, and that seeding again restarts a sequence.
 */
#include "kivo/exception.h"
#include "kivo/random.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Kivo;

TEST(Random, ReproducesTheSequenceOfEachTypeForAFixedSeed)
{
    // Computed by hand from the seeding and feedback steps, one row per
    // generator type: state sizes 8 (type 0), 32, 64, 128 and 256 (type 4).
    struct Case
    {
        int stateSize;
        UInt32 seed;
        std::vector<UInt32> expected;
    };
    const Case cases[] = {
        {8, 1, {1646035001, 1025921153, 510616708, 590357944, 771515668}},
        {32, 1, {964237963, 406111040, 156505215, 1274863108, 1882652865}},
        {64, 1, {1894937090, 1645272306, 2143216519, 1889283008, 669383071}},
        {128, 1, {1804289383, 846930886, 1681692777, 1714636915, 1957747793}},
        {256, 1, {510644794, 625058908, 1816371419, 326864818, 1257431873}},
        {256, 0xDEADBEEF, {988825766, 363354491, 1855219738}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.stateSize);
        Random rnd(c.stateSize);
        rnd.seed(c.seed);
        for (UInt32 value : c.expected)
            EXPECT_EQ(rnd.next(), value);
    }
}

TEST(Random, TypeZeroIsTheMinimalStandardGenerator)
{
    // Seeded with 1 and 50 results discarded: 16807^51, 16807^52, ... mod 2^31 - 1.
    Random rnd(8);
    rnd.seed(1);
    // 64 bits are needed for the product: a value below 2^31 times 16807 stays below 2^46 but
    // would overflow 32 bits.
    UInt64 expected = 1;
    // Fifty steps stand for the discarded results and one more gives the first value that next()
    // returns.
    for (int i = 0; i < 51; ++i)
        expected = expected * 16807 % 0x7FFFFFFF;
    for (int i = 0; i < 20; ++i)
    {
        EXPECT_EQ(rnd.next(), expected);
        expected = expected * 16807 % 0x7FFFFFFF;
    }
}

TEST(Random, StateSizeLimits)
{
    // Sizes from 8 to 256 are accepted; 7 and 257 lie just outside.
    for (int size : {7, 257, 0, -1})
        EXPECT_THROW(Random rnd(size), AssertionViolationException) << size;
    // 31 and 255 select types 0 and 3: the same sequences as 8 and 128.
    const std::pair<int, int> sameType[] = {{31, 8}, {32, 63}, {255, 128}};
    // Two sizes of the same type must give equal sequences. The pairs sit at the edges: 31 still
    // behaves like 8, while 32 already behaves like 63.
    for (const auto& pair : sameType)
    {
        Random a(pair.first);
        Random b(pair.second);
        a.seed(42);
        b.seed(42);
        for (int i = 0; i < 10; ++i)
            EXPECT_EQ(a.next(), b.next()) << pair.first << " vs " << pair.second;
    }
}

TEST(Random, BoundsAndReseeding)
{
    Random rnd;
    for (int i = 0; i < 10000; ++i)
    {
        // Results have 31 bits, so the top bit of the UInt32 is never set.
        EXPECT_LT(rnd.next(), 0x80000000u);
        EXPECT_LT(rnd.next(10), 10u);
    }
    // No number is below 0, so a limit of 0 is refused.
    EXPECT_THROW(rnd.next(0), AssertionViolationException);

    Random a(256);
    Random b(256);
    a.seed(7);
    b.seed(7);
    std::vector<UInt32> first;
    for (int i = 0; i < 100; ++i)
    {
        // The two generators are advanced in turn, so equal values also show that they do not
        // share state.
        first.push_back(a.next());
        EXPECT_EQ(first.back(), b.next());
    }
    a.seed(7);
    for (UInt32 value : first)
        ASSERT_EQ(a.next(), value);
}
