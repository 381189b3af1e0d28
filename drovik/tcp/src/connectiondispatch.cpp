// Drovik TCP connection: where a received frame goes. Each is offered to
// the handlers that may take it, newest first; the frame a reading caller
// waits for goes straight to it.
#include "kivo/drovik/peertext.h"
#include "kivo/drovik/tcp/connection.h"

#include "connectioninternals.h"

#include "kivo/drovik/tcp/framequeue.h"
#include "kivo/errorhandler.h"
#include "kivo/exception.h"
#include "kivo/format.h"

#include <iterator>
#include <vector>

namespace Kivo
{
namespace Drovik
{
namespace TCP
{

using namespace ConnectionInternals;

namespace
{

// Handler stacks up to this size are copied for a frame without allocating.
const std::size_t SHORT_HANDLER_STACK = 8;

} // namespace

bool Connection::receiveAndDispatch(const Kivo::Timespan& timeout, FrameQueue* pOwnQueue,
                                    Frame::Ptr* pOwnFrame)
{
    Frame::Ptr pFrame;
    try
    {
        pFrame = receiveFrameWithin(timeout);
        if (!pFrame)
            return false;
        Frame::Ptr pDispatched;
        pDispatched.swap(pFrame);
        _used = true;
        if (pOwnQueue && offeredFirstTo(*pOwnQueue, *pDispatched))
            pOwnFrame->swap(pDispatched);
        else if (!_callersRead || !queuedForCaller(pDispatched))
            processFrame(pDispatched);
        return true;
    }
    catch (const Kivo::Exception& exc)
    {
        returnFrame(pFrame);
        setState(STATE_ABORTED);
        _logger.error("Aborting connection due to exception: " + peerTextForLog(exc.displayText()));
    }
    catch (...)
    {
        returnFrame(pFrame);
        setState(STATE_ABORTED);
        // Neither a Kivo nor a standard exception: a fault of this program.
        Kivo::ErrorHandler::handle();
    }
    return false;
}

bool Connection::offeredFirstTo(const FrameQueue& queue, const Frame& frame) const
{
    if (frame.type() == FRAME_TYPE_BYE)
        return false;
    // The queue is the caller's, which set it up before it pushed it: no
    // lock is needed to look at it or at the newest handler. A handler
    // pushed or popped meanwhile counts as pushed or popped after the frame
    // came, as in processFrame. The frame of an older queue goes to its
    // caller as the others' frames do (queuedForCaller), so that a reading
    // caller goes on reading for the others while frames come for them.
    return _newestQueue.load() == &queue && queue.accepts(frame);
}

bool Connection::takesFirst(const FrameQueue& queue, const Frame& frame) const
{
    if (frame.type() == FRAME_TYPE_BYE)
        return false;
    // Handlers pushed or popped meanwhile count as pushed or popped after
    // the frame came, as in processFrame. A queue's own order is set before
    // its caller waits on it.
    const UInt64 order = queue._ownChannelOrder;
    return (_newestQueue.load() == &queue || (order != 0 && order > _newestOtherHandler.load())) &&
           queue.accepts(frame);
}

void Connection::processFrame(Frame::Ptr pFrame)
{
    if (pFrame->type() == FRAME_TYPE_BYE)
    {
        {
            std::lock_guard<std::mutex> lock(_mutex);
            if (_state == STATE_ESTABLISHED)
                _state = STATE_CLOSING_PEER;
        }
        returnFrame(pFrame);
        return;
    }

    Ptr pSelf(this, true);
    // A copy of its own: after a hand-off the next frame is dispatched on
    // another thread while this one may still be in a handler. Only the
    // handlers that may take the frame are copied, in their order: the
    // queues of other channels are left out. A short stack (the usual case)
    // is copied onto the thread's stack.
    FrameHandler::Ptr shortCopy[SHORT_HANDLER_STACK];
    std::vector<FrameHandler::Ptr> longCopy;
    std::size_t count = 0;
    {
        std::lock_guard<std::mutex> lock(lockedSoon(_mutex), std::adopt_lock);
        for (std::size_t i = 0; i < _handlers.size(); ++i)
        {
            const FrameQueue* pQueue = _handlerQueues[i];
            if (pQueue && !pQueue->accepts(*pFrame))
                continue;
            // Past the short stack, the copies so far move to the long one.
            if (count == SHORT_HANDLER_STACK)
                longCopy.assign(std::make_move_iterator(shortCopy),
                                std::make_move_iterator(shortCopy + SHORT_HANDLER_STACK));
            if (count < SHORT_HANDLER_STACK)
                shortCopy[count] = _handlers[i];
            else
                longCopy.push_back(_handlers[i]);
            ++count;
        }
    }
    FrameHandler::Ptr* pHandlers = count <= SHORT_HANDLER_STACK ? shortCopy : longCopy.data();
    bool taken = false;
    for (std::size_t i = count; !taken && i-- > 0;)
    {
        try
        {
            taken = pHandlers[i]->handleFrame(pSelf, pFrame);
        }
        catch (const Kivo::Exception& exc)
        {
            _logger.warning("Frame handler exception: " + peerTextForLog(exc.displayText()));
        }
        catch (...)
        {
            // Not a Kivo exception: a fault of the handler's program.
            Kivo::ErrorHandler::handle();
        }
    }
    if (!taken)
    {
        _logger.warning(Kivo::format("No handler for frame with type=%08x, channel=%08x.", pFrame->type(),
                                     pFrame->channel()));
        returnFrame(pFrame);
    }
}

} // namespace TCP
} // namespace Drovik
} // namespace Kivo
