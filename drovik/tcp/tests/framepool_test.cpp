/*
 * Checks the bounds, reference counts and exclusive lending of FramePool. Frames go round through
 * borrowObject and returnObject; the pool yields null once its peak is lent out, and the tests
 * tell a leftover reference by the frame's count.
 */
#include "../src/framepool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

using namespace Kivo::Drovik::TCP;

namespace
{

// Borrows until the pool gives null, so it ends only because the pool has a peak; the frames stay
// lent while the vector holds them.
std::vector<Frame::Ptr> borrowAll(FramePool& pool)
{
    std::vector<Frame::Ptr> frames;
    while (Frame::Ptr pFrame = pool.borrowObject())
        frames.push_back(pFrame);
    return frames;
}

} // namespace

TEST(FramePoolTest, ReturnedFramesAreReusedWithinTheBounds)
{
    // Capacity 1, peak 4: of four returned frames two stay idle (the one
    // returned last beside the locked list), two are destroyed.
    FramePool pool(1, 4);
    std::vector<Frame::Ptr> frames = borrowAll(pool);
    ASSERT_EQ(frames.size(), 4u);
    // available() is the peak less the frames on loan: 4 - 4 = 0 here, and 4 again after the
    // returns, although only two frames then exist.
    EXPECT_EQ(pool.available(), 0u);
    // A raw pointer, so that remembering the frame does not add to the reference count checked
    // below.
    Frame* pLast = frames.back().get();
    for (auto& pFrame : frames)
        pool.returnObject(pFrame);
    frames.clear();
    EXPECT_EQ(pool.size(), 2u);
    EXPECT_EQ(pool.available(), 4u);

    // The frame returned last comes back first, with no reference left
    // behind in the pool.
    Frame::Ptr pFrame = pool.borrowObject();
    EXPECT_EQ(pFrame.get(), pLast);
    EXPECT_EQ(pFrame->referenceCount(), 1);
    pool.returnObject(pFrame);
    EXPECT_EQ(pFrame->referenceCount(), 2);
    pFrame = nullptr;

    // Still never more than the peak at once.
    frames = borrowAll(pool);
    EXPECT_EQ(frames.size(), 4u);
    EXPECT_EQ(pool.size(), 4u);
}

TEST(FramePoolTest, PoolLetsGoOfIdleFramesHeldElsewhere)
{
    Frame::Ptr pFirst;
    Frame::Ptr pSecond;
    {
        FramePool pool(2, 2);
        pFirst = pool.borrowObject();
        pSecond = pool.borrowObject();
        pool.returnObject(pFirst);
        pool.returnObject(pSecond);
        EXPECT_EQ(pFirst->referenceCount(), 2);
        EXPECT_EQ(pSecond->referenceCount(), 2);
    }
    EXPECT_EQ(pFirst->referenceCount(), 1);
    EXPECT_EQ(pSecond->referenceCount(), 1);
}

TEST(FramePoolTest, NoFrameGoesToTwoBorrowersAtOnce)
{
    FramePool pool(4, 8);
    std::atomic<bool> clash{false};
    auto work = [&pool, &clash](char mark)
    {
        for (int i = 0; i < 20000 && !clash; ++i)
        {
            // Null means the peak is on loan at this moment; the round is skipped instead of
            // waiting.
            Frame::Ptr pFrame = pool.borrowObject();
            if (!pFrame)
                continue;
            std::memset(pFrame->payloadBegin(), mark, 8);
            // Yielding between the write and the check gives another thread the chance to
            // overwrite the mark if it was lent the same frame.
            std::this_thread::yield();
            for (int k = 0; k < 8; ++k)
            {
                if (pFrame->payloadBegin()[k] != mark)
                    clash = true;
            }
            pool.returnObject(pFrame);
        }
    };
    std::thread a(work, 'a');
    std::thread b(work, 'b');
    work('c');
    a.join();
    b.join();
    EXPECT_FALSE(clash);
    EXPECT_LE(pool.size(), 8u);
    EXPECT_EQ(pool.available(), 8u);
}
