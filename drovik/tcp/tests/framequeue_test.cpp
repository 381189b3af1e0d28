/*
 * Checks how FrameQueue passes frames from a reader to a consumer. handleFrame accepts a frame
 * only if its channel, and its type if one was given, match; dequeueFrame takes the oldest or
 * waits up to its time-out. A full queue makes handleFrame wait for room, and destroying the queue
 * returns what is left to the connection's pool.
 */
#include "kivo/drovik/tcp/framequeue.h"

#include "kivo/thread.h"
#include "tcptestsupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

using namespace Kivo::Drovik::TCP;
using namespace Kivo::Drovik::TCP::Testing;

// Queues work on a connection that never runs: handleFrame is called
// directly, as the reader thread would.
class FrameQueueTest : public ::testing::Test
{
protected:
    // 12 bytes hold just the header: filtering needs no payload.
    Frame::Ptr frame(Kivo::UInt32 type, Kivo::UInt32 channel) { return new Frame(type, channel, 0, 12); }

    // Declared before the connection that uses them, so the sockets are destroyed after it.
    SocketPair sockets;
    Connection::Ptr pConnection = new Connection(sockets.client, Connection::MODE_CLIENT);
};

TEST_F(FrameQueueTest, FiltersByChannelAndOptionallyByType)
{
    // Type 0 matches frames of every type, so only the channel decides here.
    FrameQueue::Ptr pAnyType = new FrameQueue(pConnection, 0, 3);
    EXPECT_TRUE(pAnyType->handleFrame(pConnection, frame(FRAME_TYPE_REQU, 3)));
    EXPECT_TRUE(pAnyType->handleFrame(pConnection, frame(FRAME_TYPE_EVNT, 3)));
    EXPECT_FALSE(pAnyType->handleFrame(pConnection, frame(FRAME_TYPE_REQU, 4)));

    FrameQueue::Ptr pReplies = new FrameQueue(pConnection, FRAME_TYPE_REPL, 3);
    EXPECT_FALSE(pReplies->handleFrame(pConnection, frame(FRAME_TYPE_REQU, 3)));
    EXPECT_TRUE(pReplies->handleFrame(pConnection, frame(FRAME_TYPE_REPL, 3)));

    Connection::Ptr pOther = new Connection(sockets.accepted, Connection::MODE_SERVER);
    // The frame itself would match; it is the foreign connection that makes the call throw instead
    // of returning false.
    EXPECT_THROW(pAnyType->handleFrame(pOther, frame(FRAME_TYPE_REQU, 3)), Kivo::AssertionViolationException);
}

TEST_F(FrameQueueTest, DequeueReturnsOldestFirstAndZeroTimeoutDoesNotWait)
{
    FrameQueue::Ptr pQueue = new FrameQueue(pConnection, 0, 1);
    EXPECT_FALSE(pQueue->dequeueFrame(Kivo::Timespan(0)));
    Frame::Ptr pFirst = frame(FRAME_TYPE_REQU, 1);
    Frame::Ptr pSecond = frame(FRAME_TYPE_REPL, 1);
    pQueue->handleFrame(pConnection, pFirst);
    pQueue->handleFrame(pConnection, pSecond);
    EXPECT_EQ(pQueue->dequeueFrame(Kivo::Timespan(0)), pFirst);
    EXPECT_EQ(pQueue->dequeueFrame(Kivo::Timespan(0)), pSecond);

    auto start = std::chrono::steady_clock::now();
    // The time-out is 200 ms; the check accepts 150 to allow for timer inaccuracy.
    EXPECT_FALSE(pQueue->dequeueFrame(Kivo::Timespan(0, 200000)));
    EXPECT_GE(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
                  .count(),
              150);
}

TEST_F(FrameQueueTest, FullQueueWaitsAboutHalfASecondThenRefuses)
{
    FrameQueue::Ptr pQueue = new FrameQueue(pConnection, 0, 1);
    for (int i = 0; i < FrameQueue::MAX_QUEUED_FRAMES; ++i)
        ASSERT_TRUE(pQueue->handleFrame(pConnection, frame(FRAME_TYPE_REQU, 1)));

    auto start = std::chrono::steady_clock::now();
    // The refused frame is not queued, so the queue is still exactly full for the second part.
    EXPECT_FALSE(pQueue->handleFrame(pConnection, frame(FRAME_TYPE_REQU, 1)));
    auto waited =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    EXPECT_GE(waited.count(), 400);
    EXPECT_LE(waited.count(), 5000);

    // A consumer that takes a frame during the wait makes room.
    Kivo::Thread consumer;
    Frame::Ptr pTaken;
    // The thread gets only a pointer to this pair, so it must stay alive until the join.
    std::pair<FrameQueue*, Frame::Ptr*> args(pQueue.get(), &pTaken);
    consumer.start(
        [](void* p)
        {
            // 100 ms lies well within the half second that handleFrame waits on a full queue, so
            // room appears while it is waiting.
            Kivo::Thread::sleep(100);
            auto* pArgs = static_cast<std::pair<FrameQueue*, Frame::Ptr*>*>(p);
            *pArgs->second = pArgs->first->dequeueFrame(Kivo::Timespan(0));
        },
        &args);
    Frame::Ptr pLate = frame(FRAME_TYPE_REPL, 1);
    EXPECT_TRUE(pQueue->handleFrame(pConnection, pLate));
    // pTaken is written by the consumer thread and may be read only after this join.
    consumer.join();
    EXPECT_TRUE(pTaken);
}

TEST_F(FrameQueueTest, DestructionHandsQueuedFramesBackToThePool)
{
    Frame::Ptr pFrame = frame(FRAME_TYPE_REQU, 1);
    {
        FrameQueue::Ptr pQueue = new FrameQueue(pConnection, 0, 1);
        pQueue->handleFrame(pConnection, pFrame);
        // One reference is pFrame, the other the queue's.
        EXPECT_EQ(pFrame->referenceCount(), 2);
    }
    // Held here and by the connection's pool.
    EXPECT_EQ(pFrame->referenceCount(), 2);
}
