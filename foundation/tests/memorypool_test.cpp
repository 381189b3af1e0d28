/*
 * Exercises a pool of equally sized memory blocks through its counts of allocated and available
 * blocks. The constructor takes the block size, the number of blocks to allocate in advance and a
 * limit, where 0 means no limit. The tests cover growth, reuse, refused arguments, failed
 * allocations and use from several threads.
 */
#include "kivo/exception.h"
#include "kivo/memorypool.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

using namespace Kivo;

TEST(MemoryPool, PreAllocatedBlocksComeFirstThenNewOnes)
{
    MemoryPool pool(100, 2, 0);
    EXPECT_EQ(pool.allocated(), 2);
    EXPECT_EQ(pool.available(), 2);
    std::vector<void*> blocks;
    for (int i = 0; i < 10; ++i)
    {
        blocks.push_back(pool.get());
        std::memset(blocks.back(), 0xAB, pool.blockSize());
    }
    // Two blocks were there from the start and eight were added on demand; releasing them later
    // keeps all ten in the pool.
    EXPECT_EQ(pool.allocated(), 10);
    EXPECT_EQ(pool.available(), 0);
    for (void* block : blocks)
        pool.release(block);
    EXPECT_EQ(pool.available(), 10);
}

TEST(MemoryPool, LimitAndReuseOfTheLastReleasedBlock)
{
    MemoryPool pool(100, 0, 3);
    void* a = pool.get();
    void* b = pool.get();
    void* c = pool.get();
    try
    {
        pool.get();
        FAIL() << "a fourth block was handed out";
    }
    catch (const OutOfMemoryException& e)
    {
        EXPECT_EQ(e.message(), "MemoryPool exhausted");
    }
    pool.release(b);
    EXPECT_EQ(pool.get(), b);
    pool.release(a);
    pool.release(c);
    // Released blocks come back last in, first out: a went in before c, so c is handed out first.
    EXPECT_EQ(pool.get(), c);
    EXPECT_EQ(pool.get(), a);
    EXPECT_EQ(pool.allocated(), 3);
    pool.release(a);
    pool.release(b);
    pool.release(c);
}

TEST(MemoryPool, InconsistentArgumentsAreRefused)
{
    EXPECT_THROW(MemoryPool(100, 5, 3), AssertionViolationException);
    EXPECT_THROW(MemoryPool(100, -1, 0), AssertionViolationException);
    EXPECT_THROW(MemoryPool(100, 0, -1), AssertionViolationException);
}

TEST(MemoryPool, AFailedAllocationDoesNotUseUpTheLimit)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizer's allocator ends the process instead of failing the allocation";
#endif
    // Blocks too large for any heap: each get() fails, yet the pool keeps
    // its count and stays usable.
    MemoryPool pool(std::size_t(1) << 62, 0, 2);
    // Three failures against a limit of 2: if a failed get() were counted, the third would meet
    // the limit instead of the allocator.
    for (int i = 0; i < 3; ++i)
        EXPECT_THROW(pool.get(), std::bad_alloc);
    EXPECT_EQ(pool.allocated(), 0);
}

TEST(MemoryPool, ConcurrentGetAndRelease)
{
    // Four threads hold at most two blocks each, which is exactly the limit of 8, so no get() may
    // find the pool exhausted.
    MemoryPool pool(64, 4, 8);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
    {
        threads.emplace_back(
            [&pool]
            {
                for (int i = 0; i < 2000; ++i)
                {
                    void* a = pool.get();
                    void* b = pool.get();
                    pool.release(a);
                    pool.release(b);
                }
            });
    }
    for (std::thread& t : threads)
        t.join();
    EXPECT_LE(pool.allocated(), 8);
    EXPECT_EQ(pool.available(), pool.allocated());
}
