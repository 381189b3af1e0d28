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
    Kivo::SharedPtr<ChannelInputStream> pRequestStream =
        new ChannelInputStream(pConnection, _messageType, pFrame->channel(), _pListener->getTimeout());
    Kivo::SharedPtr<ChannelOutputStream> pReplyStream;
    if ((flags & FRAME_FLAG_ONEWAY) == 0)
        pReplyStream = new ChannelOutputStream(pConnection, _replyType, pFrame->channel(),
                                               static_cast<UInt16>(flags & FRAME_FLAG_DEFLATE));
    FrameQueue::Ptr pQueue = pRequestStream->rdbuf()->queue();
    ServerTransport::Ptr pTransport =
        new ServerTransport(*_pListener, pRequestStream, pReplyStream, (flags & FRAME_FLAG_DEFLATE) != 0,
                            pConnection->remoteAddress());
    pRequestStream = nullptr;
    pReplyStream = nullptr;
    // A message complete in this frame is ready to go: it is served on
    // this thread, and no other needs waking before it can (the connection
    // hands its reading on if the message takes a while). What escapes goes
    // where it goes from a pool thread.
    auto serveHere = [&]
    {
        pQueue->handleFrame(pConnection, pFrame);
        Kivo::callReportingErrors([&pTransport] { pTransport->run(); });
    };
    if ((flags & FRAME_FLAG_EOM) != 0 && pConnection->serveInline(serveHere))
        return true;
    // The transport holds itself from here until its run ends, so nothing
    // waits for the pool thread to begin. The first frame follows at once:
    // a thread that has just been woken is hardly ever reading yet.
    pTransport->startOn(_pListener->connectionManager().threadPool());
    return pQueue->handleFrame(pConnection, pFrame);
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
