#ifndef KIVO_DROVIK_TCP_MESSAGEFRAMEHANDLER_H
#define KIVO_DROVIK_TCP_MESSAGEFRAMEHANDLER_H

#include "kivo/drovik/tcp/channelstream.h"
#include "kivo/drovik/tcp/framehandler.h"
#include "kivo/sharedptr.h"

#include <atomic>
#include <cstddef>

namespace Kivo
{
namespace Drovik
{
namespace TCP
{

class Listener;
class ServerTransport;

// Takes the first frame of an incoming message of one frame type, sets up
// the channel's streams and serves it with a ServerTransport; the message's
// further frames go to the channel's queue. A message complete in its first
// frame is served on the reading thread once the connection has handed the
// reading over to another thread (Connection::handOffReading); any other
// message runs on the connection manager's pool. Either way, a slow method
// holds up neither the connection's other channels nor its reading.
//
// A handler made in order serves the messages one after the other, in the
// order their first frames came, on one pool thread at a time; they wait
// in a queue of at most MAX_WAITING_MESSAGES meanwhile. The reading thread
// never waits for the pool: when it has no thread free, the messages stay
// queued and the start is tried again with the next message and on the
// listener's timer. Only a message that has waited past the listener's
// time-out is dropped (and logged): a momentarily full pool delays
// messages, loses none and holds up no other frame of the connection.
class MessageFrameHandler : public FrameHandler
{
public:
    MessageFrameHandler(Kivo::AutoPtr<Listener> pListener, UInt32 messageType, UInt32 replyType,
                        bool inOrder = false);

    using Ptr = Kivo::AutoPtr<MessageFrameHandler>;

    bool handleFrame(Kivo::AutoPtr<Connection> pConnection, Frame::Ptr pFrame) override;
    // For a handler made in order: starts serving the queued messages if
    // no thread serves them yet, dropping those that waited too long while
    // the pool has no thread free. Whether a start is still pending.
    bool retryPendingStart();
    // For a handler made in order whose listener stops: the queued messages
    // that no thread serves yet are given up, as those past their time-out.
    void abandonPendingStart();

    static const std::size_t MAX_WAITING_MESSAGES = 1024;

protected:
    ~MessageFrameHandler() override;

private:
    class Sequence;

    // Starts the sequence's serving task (claimed: add claimed the start)
    // and logs the messages that waited past their time-out. Whether a
    // start is still pending.
    bool startSequence(bool claimed);

    using RequestStreamPtr = Kivo::SharedPtr<ChannelInputStream>;
    using ReplyStreamPtr = Kivo::SharedPtr<ChannelOutputStream>;

    // Makes pRequest and pReply the streams of a new message on the
    // frame's channel: reopens those given, opens new ones for those null;
    // a one-way message gets no reply stream. A message whole in the frame
    // is read from it; the request stream of any other waits for the rest
    // in a queue on the connection, which the frame is handed to first.
    void openStreams(const Kivo::AutoPtr<Connection>& pConnection, const Frame::Ptr& pFrame,
                     RequestStreamPtr& pRequest, ReplyStreamPtr& pReply);
    // After a message served here: ends what the transport left open and
    // keeps the transport, with its streams, for the next message, unless
    // someone else still holds them.
    void recycle(Kivo::AutoPtr<ServerTransport>& pTransport);

    Kivo::AutoPtr<Listener> _pListener;
    const UInt32 _messageType;
    const UInt32 _replyType;
    // Each message's streams set up a stream state of the standard library,
    // and its transport two serializers, which cost more than reading a
    // small message: the transport of the last message served here waits
    // with its streams for the next one.
    // Holds a reference of its own; taken and given back without a lock.
    std::atomic<ServerTransport*> _pSpareTransport{nullptr};
    // The messages of a handler made in order; null otherwise.
    Kivo::AutoPtr<Sequence> _pSequence;
};

// Requests (REQU) of a server connection, answered with REPL frames.
class RequestFrameHandler : public MessageFrameHandler
{
public:
    explicit RequestFrameHandler(Kivo::AutoPtr<Listener> pListener);
};

// Events (EVNT) arriving at a subscriber, answered with EVNR frames. The
// events of a connection are handled in the order they were sent, and none
// is lost to a full pool (see above).
class EventFrameHandler : public MessageFrameHandler
{
public:
    explicit EventFrameHandler(Kivo::AutoPtr<Listener> pListener);
};

} // namespace TCP
} // namespace Drovik
} // namespace Kivo

#endif
