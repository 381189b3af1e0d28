#include "kivo/drovik/tcp/messageframehandler.h"

#include "kivo/deadline.h"
#include "kivo/drovik/tcp/channelstream.h"
#include "kivo/drovik/tcp/connectionmanager.h"
#include "kivo/drovik/tcp/listener.h"
#include "kivo/drovik/tcp/pooledrun.h"
#include "kivo/drovik/tcp/servertransport.h"
#include "kivo/exception.h"
#include "kivo/logger.h"
#include "kivo/reportederrors.h"
#include "kivo/thread.h"
#include "kivo/threadpool.h"

#include <deque>
#include <mutex>
#include <string>
#include <vector>

namespace Kivo
{
namespace Drovik
{
namespace TCP
{

// The messages of an in-order handler waiting to be served, and the pool
// task that serves them one after the other while there are any.
class MessageFrameHandler::Sequence : public Kivo::Runnable, public Kivo::RefCountedObject
{
public:
    using Ptr = Kivo::AutoPtr<Sequence>;

    // Queues the transport of a message, to be started within timeout.
    // Whether the caller is to start the serving task (launch): none runs.
    bool add(ServerTransport::Ptr pTransport, const Kivo::Timespan& timeout)
    {
        std::lock_guard<std::mutex> lock(_mutex);
        if (_waiting.size() >= MAX_WAITING_MESSAGES)
            throw Kivo::PoolOverflowException("too many messages waiting to be served on one connection");
        _waiting.push_back(Waiting{std::move(pTransport), Kivo::Deadline::after(timeout)});
        if (_serving)
            return false;
        _serving = true;
        return true;
    }

    // Starts the serving task when messages wait and none runs (launch).
    bool start(Kivo::ThreadPool& pool, std::vector<ServerTransport::Ptr>& expired)
    {
        {
            std::lock_guard<std::mutex> lock(_mutex);
            if (_serving || _waiting.empty())
                return false;
            _serving = true;
        }
        return launch(pool, expired);
    }

    // Starts the serving task that add or start claimed, without waiting
    // for a thread: while the pool has none free the messages stay queued,
    // except those past their deadline, which go to expired. Whether a
    // start is still pending.
    bool launch(Kivo::ThreadPool& pool, std::vector<ServerTransport::Ptr>& expired)
    {
        try
        {
            _pooledRun.start(pool, *this);
            return false;
        }
        catch (const Kivo::NoThreadAvailableException&)
        {
        }
        std::lock_guard<std::mutex> lock(_mutex);
        _serving = false;
        takeWaiting(false, expired);
        return !_waiting.empty();
    }

    // Gives up the messages queued while no serving task runs.
    void abandon(std::vector<ServerTransport::Ptr>& abandoned)
    {
        std::lock_guard<std::mutex> lock(_mutex);
        if (!_serving)
            takeWaiting(true, abandoned);
    }

    void run() override
    {
        Ptr pSelf = _pooledRun.take(*this);
        for (;;)
        {
            ServerTransport::Ptr pTransport;
            {
                std::lock_guard<std::mutex> lock(_mutex);
                if (_waiting.empty())
                {
                    _serving = false;
                    return;
                }
                pTransport = std::move(_waiting.front().pTransport);
                _waiting.pop_front();
            }
            Kivo::callReportingErrors([&pTransport] { pTransport->run(); });
        }
    }

private:
    struct Waiting
    {
        ServerTransport::Ptr pTransport;
        Kivo::Deadline deadline;
    };

    ~Sequence() override = default;

    // Moves the queued messages past their deadline (all: every one) to taken.
    void takeWaiting(bool all, std::vector<ServerTransport::Ptr>& taken)
    {
        while (!_waiting.empty() && (all || _waiting.front().deadline.hasPassed()))
        {
            taken.push_back(std::move(_waiting.front().pTransport));
            _waiting.pop_front();
        }
    }

    std::mutex _mutex;
    std::deque<Waiting> _waiting;
    // A serving task runs or is being started.
    bool _serving = false;
    PooledRun<Sequence> _pooledRun;
};

MessageFrameHandler::MessageFrameHandler(Kivo::AutoPtr<Listener> pListener, UInt32 messageType,
                                         UInt32 replyType, bool inOrder)
    : _pListener(pListener), _messageType(messageType), _replyType(replyType),
      _pSequence(inOrder ? new Sequence : nullptr)
{
}

MessageFrameHandler::~MessageFrameHandler()
{
    if (ServerTransport* pSpare = _pSpareTransport.exchange(nullptr))
        pSpare->release();
}

bool MessageFrameHandler::handleFrame(Kivo::AutoPtr<Connection> pConnection, Frame::Ptr pFrame)
{
    if (pFrame->type() != _messageType || (pFrame->flags() & FRAME_FLAG_CONT) != 0)
        return false;

    const UInt16 flags = pFrame->flags();
    const bool compressed = (flags & FRAME_FLAG_DEFLATE) != 0;
    const bool complete = (flags & FRAME_FLAG_EOM) != 0;
    // A message complete in this frame is served by the spare transport,
    // which kept the streams of the message it served before, and read
    // from the frame itself. For a longer one the channel's queue is
    // registered before the transport starts, so none of the message's
    // further frames is lost.
    ServerTransport::Ptr pTransport;
    if (complete)
        pTransport.assign(_pSpareTransport.exchange(nullptr, std::memory_order_acquire));
    if (pTransport)
    {
        openStreams(pConnection, pFrame, pTransport->_pRequestStream, pTransport->_pReplyStream);
        pTransport->setUpCompression(compressed);
    }
    else
    {
        RequestStreamPtr pRequestStream;
        ReplyStreamPtr pReplyStream;
        openStreams(pConnection, pFrame, pRequestStream, pReplyStream);
        pTransport = new ServerTransport(*_pListener, pRequestStream, pReplyStream, compressed,
                                         pConnection->remoteAddress());
    }
    FrameQueue::Ptr pQueue = pTransport->_pRequestStream->rdbuf()->queue();
    // A message complete in this frame is ready to go: it is served on
    // this thread, and no other needs waking before it can (the connection
    // hands its reading on if the message takes a while). What escapes goes
    // where it goes from a pool thread.
    auto serve = [&]
    {
        if (pQueue)
            pQueue->handleFrame(pConnection, pFrame);
        Kivo::callReportingErrors([&pTransport] { pTransport->run(); });
        recycle(pTransport);
    };
    // One reference: the function object keeps it without allocating.
    if (!_pSequence && complete && pConnection->serveInline([&serve] { serve(); }))
        return true;
    // The transport holds itself from here until its run ends, so nothing
    // waits for the pool thread to begin. The first frame follows at once:
    // a thread that has just been woken is hardly ever reading yet.
    if (_pSequence)
    {
        if (_pSequence->add(pTransport, _pListener->getTimeout()) && startSequence(true))
            _pListener->retryStartLater(Ptr(this, true));
    }
    else
        pTransport->startOn(_pListener->connectionManager().threadPool());
    return !pQueue || pQueue->handleFrame(pConnection, pFrame);
}

bool MessageFrameHandler::retryPendingStart()
{
    return _pSequence && startSequence(false);
}

void MessageFrameHandler::abandonPendingStart()
{
    std::vector<ServerTransport::Ptr> abandoned;
    if (_pSequence)
        _pSequence->abandon(abandoned);
}

bool MessageFrameHandler::startSequence(bool claimed)
{
    Kivo::ThreadPool& pool = _pListener->connectionManager().threadPool();
    std::vector<ServerTransport::Ptr> expired;
    const bool pending = claimed ? _pSequence->launch(pool, expired) : _pSequence->start(pool, expired);
    if (!expired.empty())
    {
        const Kivo::PoolOverflowException exc(
            std::to_string(expired.size()) +
            " message(s) waited past the time-out for a thread to serve them");
        Kivo::Logger::get("Drovik.TCP.Connection").warning("Frame handler exception: " + exc.displayText());
    }
    return pending;
}

void MessageFrameHandler::openStreams(const Kivo::AutoPtr<Connection>& pConnection, const Frame::Ptr& pFrame,
                                      RequestStreamPtr& pRequest, ReplyStreamPtr& pReply)
{
    const Frame& frame = *pFrame;
    const UInt16 flags = frame.flags();
    const bool oneWay = (flags & FRAME_FLAG_ONEWAY) != 0;
    const bool whole = (flags & FRAME_FLAG_EOM) != 0;
    if (pRequest && whole)
        pRequest->reopen(pConnection, pFrame);
    else if (pRequest)
        pRequest->reopen(pConnection, _messageType, frame.channel(), _pListener->getTimeout());
    else if (whole)
    {
        // The stream's queue, registered by its constructor, is withdrawn
        // at once: the message is read from the frame.
        pRequest =
            new ChannelInputStream(pConnection, _messageType, frame.channel(), _pListener->getTimeout());
        pRequest->reopen(pConnection, pFrame);
    }
    else
        pRequest =
            new ChannelInputStream(pConnection, _messageType, frame.channel(), _pListener->getTimeout());
    if (oneWay)
    {
        // A one-way message has no reply stream.
        if (pReply)
            pReply = nullptr;
        return;
    }
    const UInt16 replyFlags = static_cast<UInt16>(flags & FRAME_FLAG_DEFLATE);
    if (pReply)
        pReply->reopen(pConnection, _replyType, frame.channel(), replyFlags);
    else
        pReply = new ChannelOutputStream(pConnection, _replyType, frame.channel(), replyFlags);
}

void MessageFrameHandler::recycle(ServerTransport::Ptr& pTransport)
{
    // A transport someone else still holds ends with its last owner, and
    // keeps its streams.
    ServerTransport::Ptr pDone;
    pDone.swap(pTransport);
    if (pDone->referenceCount() != 1)
        return;
    pDone->finish();
    RequestStreamPtr& pRequest = pDone->_pRequestStream;
    ReplyStreamPtr& pReply = pDone->_pReplyStream;
    if (pRequest.referenceCount() == 1 && (!pReply || pReply.referenceCount() == 1))
    {
        // Kept for the next message, ended as the streams' destructors
        // would end them: a reply not yet finished still ends with its
        // last frame.
        if (pReply)
            pReply->finish();
        pRequest->release();
    }
    else
    {
        // Streams someone else still holds end with their last owner.
        pDone->letGoOfStreams();
    }
    // A transport put there meanwhile by another thread ends here.
    pDone.assign(_pSpareTransport.exchange(pDone.duplicate(), std::memory_order_acq_rel));
}

RequestFrameHandler::RequestFrameHandler(Kivo::AutoPtr<Listener> pListener)
    : MessageFrameHandler(pListener, FRAME_TYPE_REQU, FRAME_TYPE_REPL)
{
}

EventFrameHandler::EventFrameHandler(Kivo::AutoPtr<Listener> pListener)
    : MessageFrameHandler(pListener, FRAME_TYPE_EVNT, FRAME_TYPE_EVNR, true)
{
}

} // namespace TCP
} // namespace Drovik
} // namespace Kivo
