#include "kivo/drovik/tcp/framequeue.h"

#include "kivo/bugcheck.h"
#include "kivo/thread.h"

namespace Kivo
{
namespace Drovik
{
namespace TCP
{

FrameQueue::FrameQueue(Connection::Ptr pConnection, UInt32 frameType, UInt32 channel)
    : _pConnection(pConnection), _frameType(frameType), _channel(channel), _semaphore(0, MAX_QUEUED_FRAMES)
{
}

FrameQueue::~FrameQueue()
{
    for (auto& pFrame : _queue)
        _pConnection->returnFrame(pFrame);
}

bool FrameQueue::handleFrame(Connection::Ptr pConnection, Frame::Ptr pFrame)
{
    KIVO_ASSERT(pConnection == _pConnection);
    if ((_frameType != 0 && pFrame->type() != _frameType) || pFrame->channel() != _channel)
        return false;

    Kivo::FastMutex::ScopedLock lock(_mutex);
    for (int waits = 0; _queue.size() >= MAX_QUEUED_FRAMES && waits < FULL_QUEUE_WAITS; ++waits)
    {
        _mutex.unlock();
        Kivo::Thread::sleep(FULL_QUEUE_WAIT_MS);
        _mutex.lock();
    }
    if (_queue.size() >= MAX_QUEUED_FRAMES)
        return false;
    _queue.push_back(pFrame);
    _semaphore.set();
    return true;
}

Frame::Ptr FrameQueue::dequeueFrame(const Kivo::Timespan& timeout)
{
    if (!_semaphore.tryWait(static_cast<long>(timeout.totalMilliseconds())))
        return Frame::Ptr();
    Kivo::FastMutex::ScopedLock lock(_mutex);
    Frame::Ptr pFrame = _queue.front();
    _queue.pop_front();
    return pFrame;
}

} // namespace TCP
} // namespace Drovik
} // namespace Kivo
