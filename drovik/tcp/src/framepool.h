#ifndef KIVO_DROVIK_TCP_FRAMEPOOL_H
#define KIVO_DROVIK_TCP_FRAMEPOOL_H

#include "kivo/bugcheck.h"
#include "kivo/drovik/tcp/framefactory.h"
#include "kivo/mutex.h"
#include "kivo/scopedlock.h"

#include <vector>

namespace Kivo
{
namespace Drovik
{
namespace TCP
{

// A connection's pool of receive frames: keeps up to capacity idle frames
// for reuse and lets at most peakCapacity exist at once, so a peer cannot
// make a connection allocate without bound. Guarded by its own mutex.
// (Private stand-in until the foundation offers a general object pool.)
class FramePool
{
public:
    FramePool(std::size_t capacity, std::size_t peakCapacity)
        : _capacity(capacity), _peakCapacity(peakCapacity), _size(0)
    {
        KIVO_ASSERT(capacity <= peakCapacity);
        _idle.reserve(capacity);
    }

    ~FramePool()
    {
        for (auto& pFrame : _idle)
            _factory.destroyObject(pFrame);
    }

    FramePool(const FramePool&) = delete;
    FramePool& operator=(const FramePool&) = delete;

    // The most recently returned idle frame, a new one while fewer than the
    // peak capacity exist, else null.
    Frame::Ptr borrowObject()
    {
        Kivo::FastMutex::ScopedLock lock(_mutex);
        if (!_idle.empty())
        {
            Frame::Ptr pFrame = _idle.back();
            _idle.pop_back();
            _factory.activateObject(pFrame);
            return pFrame;
        }
        if (_size >= _peakCapacity)
            return Frame::Ptr();
        Frame::Ptr pFrame = _factory.createObject();
        _factory.activateObject(pFrame);
        ++_size;
        return pFrame;
    }

    void returnObject(Frame::Ptr pFrame)
    {
        Kivo::FastMutex::ScopedLock lock(_mutex);
        if (_factory.validateObject(pFrame) && _idle.size() < _capacity)
        {
            _factory.deactivateObject(pFrame);
            _idle.push_back(pFrame);
        }
        else
        {
            if (_size > 0)
                --_size;
            _factory.destroyObject(pFrame);
        }
    }

    std::size_t size() const
    {
        Kivo::FastMutex::ScopedLock lock(_mutex);
        return _size;
    }

    std::size_t available() const
    {
        Kivo::FastMutex::ScopedLock lock(_mutex);
        return _idle.size() + (_peakCapacity - _size);
    }

private:
    FrameFactory _factory;
    const std::size_t _capacity;
    const std::size_t _peakCapacity;
    std::size_t _size;
    std::vector<Frame::Ptr> _idle;
    mutable Kivo::FastMutex _mutex;
};

} // namespace TCP
} // namespace Drovik
} // namespace Kivo

#endif
