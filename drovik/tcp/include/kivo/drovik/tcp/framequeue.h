#ifndef KIVO_DROVIK_TCP_FRAMEQUEUE_H
#define KIVO_DROVIK_TCP_FRAMEQUEUE_H

#include "kivo/drovik/tcp/connection.h"
#include "kivo/drovik/tcp/framehandler.h"
#include "kivo/timespan.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>

namespace Kivo
{
namespace Drovik
{
namespace TCP
{

// Collects the frames of one channel (and, unless the filter is 0, of one
// type) for a thread that waits for them. Holds at most 256 frames; when
// full, the reader thread waits up to about half a second for room and then
// refuses the frame.
class FrameQueue : public FrameHandler
{
public:
    using Ptr = Kivo::AutoPtr<FrameQueue>;

    enum
    {
        MAX_QUEUED_FRAMES = 256,
        FULL_QUEUE_WAITS = 100,
        FULL_QUEUE_WAIT_MS = 5
    };

    // The creator pushes the queue onto the connection's handler stack.
    FrameQueue(Connection::Ptr pConnection, UInt32 frameType, UInt32 channel);

    bool handleFrame(Connection::Ptr pConnection, Frame::Ptr pFrame) override;
    // Whether the frame is of the queue's channel (and type); a queue that
    // is not full takes such a frame.
    bool accepts(const Frame& frame) const;
    // The oldest queued frame, or null when none arrived within timeout.
    Frame::Ptr dequeueFrame(const Kivo::Timespan& timeout);

protected:
    // Gives every frame still queued back to the connection's pool.
    ~FrameQueue() override;

private:
    // A channel stream's queue serves its next message; the connection
    // gives it the channel it allocates for it (allocChannelFor).
    friend class ChannelStreamBuf;
    friend class Connection;
    // Filters for another channel, the frames still queued given back;
    // only while the queue is off the handler stack and nobody else holds
    // it.
    void retarget(Connection::Ptr pConnection, UInt32 frameType, UInt32 channel);
    // Queues the frame unless the queue is full, without waiting for room
    // and without telling the connection; whether it did.
    bool enqueue(const Frame::Ptr& pFrame);

    Connection::Ptr _pConnection;
    UInt32 _frameType;
    UInt32 _channel;
    // While on the handler stack for a channel the connection allocated for
    // it: when it was pushed (see Connection::takesFirst); the connection's
    // bookkeeping, set under its lock, also on a queue it holds as const.
    mutable UInt64 _ownChannelOrder = 0;
    std::deque<Frame::Ptr> _queue;
    // The size of _queue, set under the lock and read without it.
    std::atomic<std::size_t> _queued{0};
    // A waiter is woken after the lock is let go, so it does not wake only
    // to wait for the lock: one thread switch per frame handed over.
    std::mutex _mutex;
    std::condition_variable _frameQueued;
};

} // namespace TCP
} // namespace Drovik
} // namespace Kivo

#endif
