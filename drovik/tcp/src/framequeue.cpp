#include "kivo/drovik/tcp/framequeue.h"

#include "kivo/bugcheck.h"
#include "kivo/thread.h"

#include <chrono>

namespace Kivo
{
namespace Drovik
{
namespace TCP
{

FrameQueue::FrameQueue(Connection::Ptr pConnection, UInt32 frameType, UInt32 channel)
    : _pConnection(pConnection), _frameType(frameType), _channel(channel)
{
}

FrameQueue::~FrameQueue()
{
    for (auto& pFrame : _queue)
        _pConnection->returnFrame(pFrame);
}

void FrameQueue::retarget(Connection::Ptr pConnection, UInt32 frameType, UInt32 channel)
{
    // Without the lock: off the handler stack and held by the caller alone,
    // the queue is touched by no other thread, and the last frame another
    // thread queued was seen when its reference went.
    if (!_queue.empty())
    {
        for (auto& pFrame : _queue)
            _pConnection->returnFrame(pFrame);
        _queue.clear();
        _queued.store(0, std::memory_order_relaxed);
    }
    if (_pConnection != pConnection)
        _pConnection = pConnection;
    _frameType = frameType;
    _channel = channel;
}

bool FrameQueue::handleFrame(Connection::Ptr pConnection, Frame::Ptr pFrame)
{
    KIVO_ASSERT(pConnection == _pConnection);
    if (!accepts(*pFrame))
        return false;

    for (int waits = 0; !enqueue(pFrame); ++waits)
    {
        if (waits == FULL_QUEUE_WAITS)
            return false;
        Kivo::Thread::sleep(FULL_QUEUE_WAIT_MS);
    }
    _pConnection->frameQueued(*this);
    return true;
}

bool FrameQueue::enqueue(const Frame::Ptr& pFrame)
{
    {
        std::lock_guard<std::mutex> lock(_mutex);
        if (_queue.size() >= MAX_QUEUED_FRAMES)
            return false;
        _queue.push_back(pFrame);
        _queued.store(_queue.size(), std::memory_order_release);
    }
    _frameQueued.notify_one();
    return true;
}

bool FrameQueue::accepts(const Frame& frame) const
{
    return (_frameType == 0 || frame.type() == _frameType) && frame.channel() == _channel;
}

Frame::Ptr FrameQueue::dequeueFrame(const Kivo::Timespan& timeout)
{
    const auto wait = std::chrono::milliseconds(timeout.totalMilliseconds());
    // A look into an empty queue takes no lock: a frame queued just after
    // it is one that arrived just after a look under the lock, which its
    // queuer tells the connection about.
    if (wait.count() <= 0 && _queued.load(std::memory_order_acquire) == 0)
        return Frame::Ptr();
    std::unique_lock<std::mutex> lock(_mutex);
    // No time-out, no wait (not even a system call that would give up the
    // processor).
    if (_queue.empty() &&
        (wait.count() <= 0 || !_frameQueued.wait_for(lock, wait, [this] { return !_queue.empty(); })))
        return Frame::Ptr();
    Frame::Ptr pFrame = _queue.front();
    _queue.pop_front();
    _queued.store(_queue.size(), std::memory_order_relaxed);
    return pFrame;
}

} // namespace TCP
} // namespace Drovik
} // namespace Kivo
