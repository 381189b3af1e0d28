#ifndef KIVO_DROVIK_TCP_FRAMEPOOL_H
#define KIVO_DROVIK_TCP_FRAMEPOOL_H

#include "kivo/bugcheck.h"
#include "kivo/drovik/tcp/framefactory.h"
#include "kivo/mutex.h"
#include "kivo/scopedlock.h"

#include <atomic>
#include <vector>

namespace Kivo
{
namespace Drovik
{
namespace TCP
{

// A connection's pool of receive frames: keeps idle frames for reuse (the
// one returned last, and up to capacity more) and lets at most
// peakCapacity exist at once, so a peer cannot make a connection allocate
// without bound. Guarded by its own mutex, but for the frame returned
// last: it waits in a slot of its own, taken and given back without the
// lock, so a connection that carries a message at a time borrows and
// returns that one frame without locking.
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
        if (Frame* pSpare = _pSpare.exchange(nullptr))
            _factory.destroyObject(Frame::Ptr(pSpare));
        for (auto& pFrame : _idle)
            _factory.destroyObject(pFrame);
    }

    FramePool(const FramePool&) = delete;
    FramePool& operator=(const FramePool&) = delete;

    // The most recently returned idle frame, a new one while fewer than the
    // peak capacity exist, else null.
    Frame::Ptr borrowObject()
    {
        // The slot's reference goes to the borrower.
        if (Frame* pSpare = _pSpare.exchange(nullptr, std::memory_order_acquire))
        {
            Frame::Ptr pFrame(pSpare);
            _factory.activateObject(pFrame);
            return pFrame;
        }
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

    void returnObject(const Frame::Ptr& pReturned)
    {
        Frame::Ptr pFrame;
        const bool valid = _factory.validateObject(pReturned);
        if (valid)
        {
            _factory.deactivateObject(pReturned);
            // The slot holds a reference of its own, taken before the frame
            // shows there (the pool lends frames out to be written, so it
            // keeps them writable); the frame it held before goes to the list.
            Frame* pKept = const_cast<Frame*>(pReturned.get());
            pKept->duplicate();
            Frame* pOlder = _pSpare.exchange(pKept, std::memory_order_acq_rel);
            if (!pOlder)
                return;
            pFrame.assign(pOlder);
        }
        else
        {
            pFrame = pReturned;
        }
        Kivo::FastMutex::ScopedLock lock(_mutex);
        if (valid && _idle.size() < _capacity)
        {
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
        return _idle.size() + (_pSpare.load() ? 1 : 0) + (_peakCapacity - _size);
    }

private:
    FrameFactory _factory;
    const std::size_t _capacity;
    const std::size_t _peakCapacity;
    std::size_t _size;
    std::vector<Frame::Ptr> _idle;
    // An idle frame besides those in _idle, or null.
    std::atomic<Frame*> _pSpare{nullptr};
    mutable Kivo::FastMutex _mutex;
};

} // namespace TCP
} // namespace Drovik
} // namespace Kivo

#endif
