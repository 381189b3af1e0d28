#include "kivo/drovik/tcp/messageframehandler.h"

#include "kivo/drovik/tcp/channelstream.h"
#include "kivo/drovik/tcp/connectionmanager.h"
#include "kivo/drovik/tcp/listener.h"
#include "kivo/drovik/tcp/servertransport.h"
#include "kivo/reportederrors.h"

namespace Kivo
{
namespace Drovik
{
namespace TCP
{

MessageFrameHandler::MessageFrameHandler(Kivo::AutoPtr<Listener> pListener, UInt32 messageType,
                                         UInt32 replyType)
    : _pListener(pListener), _messageType(messageType), _replyType(replyType)
{
}

MessageFrameHandler::~MessageFrameHandler() = default;

bool MessageFrameHandler::handleFrame(Kivo::AutoPtr<Connection> pConnection, Frame::Ptr pFrame)
{
    if (pFrame->type() != _messageType || (pFrame->flags() & FRAME_FLAG_CONT) != 0)
        return false;

    UInt16 flags = pFrame->flags();
    // The channel's queue is registered before the transport starts, so
    // none of the message's further frames is lost.
    const bool compressed = (flags & FRAME_FLAG_DEFLATE) != 0;
    const bool complete = (flags & FRAME_FLAG_EOM) != 0;
    RequestStreamPtr pRequestStream;
    ReplyStreamPtr pReplyStream;
    ServerTransport::Ptr pTransport;
    openStreams(*pConnection, *pFrame, pRequestStream, pReplyStream, complete ? &pTransport : nullptr);
    FrameQueue::Ptr pQueue = pRequestStream->rdbuf()->queue();
    if (pTransport)
        pTransport->renew(pRequestStream, pReplyStream, compressed);
    else
        pTransport = new ServerTransport(*_pListener, pRequestStream, pReplyStream, compressed,
                                         pConnection->remoteAddress());
    // A message complete in this frame is ready to go: it is served on
    // this thread, and no other needs waking before it can (the connection
    // hands its reading on if the message takes a while). What escapes goes
    // where it goes from a pool thread.
    auto serveHere = [&]
    {
        pQueue->handleFrame(pConnection, pFrame);
        Kivo::callReportingErrors([&pTransport] { pTransport->run(); });
        recycle(pTransport, pRequestStream, pReplyStream);
    };
    if (complete && pConnection->serveInline(serveHere))
        return true;
    pRequestStream = nullptr;
    pReplyStream = nullptr;
    // The transport holds itself from here until its run ends, so nothing
    // waits for the pool thread to begin. The first frame follows at once:
    // a thread that has just been woken is hardly ever reading yet.
    pTransport->startOn(_pListener->connectionManager().threadPool());
    return pQueue->handleFrame(pConnection, pFrame);
}

void MessageFrameHandler::openStreams(Connection& connection, const Frame& frame, RequestStreamPtr& pRequest,
                                      ReplyStreamPtr& pReply, ServerTransport::Ptr* pSpareTransport)
{
    const UInt16 flags = frame.flags();
    const bool oneWay = (flags & FRAME_FLAG_ONEWAY) != 0;
    {
        std::lock_guard<std::mutex> lock(_spareMutex);
        pRequest.swap(_pSpareRequest);
        if (!oneWay)
            pReply.swap(_pSpareReply);
        if (pSpareTransport)
            pSpareTransport->swap(_pSpareTransport);
    }
    const Connection::Ptr pConnection(&connection, true);
    if (pRequest)
        pRequest->reopen(pConnection, _messageType, frame.channel(), _pListener->getTimeout());
    else
        pRequest =
            new ChannelInputStream(pConnection, _messageType, frame.channel(), _pListener->getTimeout());
    if (oneWay)
        return;
    const UInt16 replyFlags = static_cast<UInt16>(flags & FRAME_FLAG_DEFLATE);
    if (pReply)
        pReply->reopen(pConnection, _replyType, frame.channel(), replyFlags);
    else
        pReply = new ChannelOutputStream(pConnection, _replyType, frame.channel(), replyFlags);
}

void MessageFrameHandler::recycle(ServerTransport::Ptr& pTransport, RequestStreamPtr& pRequest,
                                  ReplyStreamPtr& pReply)
{
    // A transport someone else still holds ends with its last owner, and
    // keeps its streams; so do streams someone else still holds.
    ServerTransport::Ptr pDone;
    pDone.swap(pTransport);
    const bool transportFree = pDone->referenceCount() == 1;
    if (transportFree)
        pDone->letGoOfStreams();
    const bool streamsFree = pRequest.referenceCount() == 1 && (!pReply || pReply.referenceCount() == 1);
    if (streamsFree)
    {
        // As the streams' destructors would: a reply not yet finished still
        // ends with its last frame.
        if (pReply)
            pReply->finish();
        pRequest->release();
    }
    {
        std::lock_guard<std::mutex> lock(_spareMutex);
        if (transportFree)
            _pSpareTransport.swap(pDone);
        if (streamsFree)
        {
            _pSpareRequest.swap(pRequest);
            if (pReply)
                _pSpareReply.swap(pReply);
        }
    }
    // What was spare before goes here, outside the lock.
    pDone = nullptr;
}

RequestFrameHandler::RequestFrameHandler(Kivo::AutoPtr<Listener> pListener)
    : MessageFrameHandler(pListener, FRAME_TYPE_REQU, FRAME_TYPE_REPL)
{
}

EventFrameHandler::EventFrameHandler(Kivo::AutoPtr<Listener> pListener)
    : MessageFrameHandler(pListener, FRAME_TYPE_EVNT, FRAME_TYPE_EVNR)
{
}

} // namespace TCP
} // namespace Drovik
} // namespace Kivo
