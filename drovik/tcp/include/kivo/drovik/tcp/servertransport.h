#ifndef KIVO_DROVIK_TCP_SERVERTRANSPORT_H
#define KIVO_DROVIK_TCP_SERVERTRANSPORT_H

#include "kivo/autoptr.h"
#include "kivo/deflatingstream.h"
#include "kivo/drovik/binarydeserializer.h"
#include "kivo/drovik/binaryserializer.h"
#include "kivo/drovik/boundedinputstream.h"
#include "kivo/drovik/servertransport.h"
#include "kivo/drovik/tcp/channelstream.h"
#include "kivo/drovik/tcp/pooledrun.h"
#include "kivo/event.h"
#include "kivo/inflatingstream.h"
#include "kivo/logger.h"
#include "kivo/net/socketaddress.h"
#include "kivo/nullstream.h"
#include "kivo/refcountedobject.h"
#include "kivo/runnable.h"
#include "kivo/sharedptr.h"

#include <atomic>
#include <memory>

namespace Kivo
{
namespace Drovik
{
namespace TCP
{

class Listener;

// Serves one incoming message, on the connection's reading thread or a pool
// thread (see MessageFrameHandler): reads its end point, hands
// a request to the object request broker or an event to the listener's
// subscriber, and writes the reply into frames of the message's channel.
class ServerTransport : public Kivo::Drovik::ServerTransport,
                        public Kivo::Runnable,
                        public Kivo::RefCountedObject
{
public:
    using Ptr = Kivo::AutoPtr<ServerTransport>;

    // replyStream is empty for a one-way message; compressed puts zlib
    // streams over both. clientAddress is the peer the message came from.
    ServerTransport(Listener& listener, const Kivo::SharedPtr<ChannelInputStream>& requestStream,
                    const Kivo::SharedPtr<ChannelOutputStream>& replyStream, bool compressed,
                    const Kivo::Net::SocketAddress& clientAddress = Kivo::Net::SocketAddress());

    // The address of the peer that sent the message. Threads: any.
    const Kivo::Net::SocketAddress& clientAddress() const { return _clientAddress; }
    // The transport whose message the calling thread is serving, or null.
    // Lets a service object see which peer called it, for instance to
    // bound what one peer may ask of it. Threads: any (each sees its own).
    static const ServerTransport* current();

    // The skeleton's side of the message: beginRequest, sendReply, then
    // endRequest. Threads: the one serving the message (in run).
    Deserializer& beginRequest() override;
    // Without a reply stream (one-way), the reply goes nowhere. Threads:
    // the one serving the message.
    Serializer& sendReply(SerializerBase::MessageType messageType) override;
    // Threads: the one serving the message.
    void endRequest() override;

    // Serves the message. Threads: the reading thread (served inline) or a
    // pool thread (startOn), once for each message.
    void run() override;
    // Runs the transport on a thread of the pool without waiting for it to
    // begin; it stays alive until run has returned. Threads: the one that
    // made the transport, once.
    void startOn(Kivo::ThreadPool& pool);
    // Returns once run has begun (and holds its own reference). Threads:
    // any but the one serving.
    void waitReady();

protected:
    ~ServerTransport() override;

private:
    // Recycles transports of messages served on the reading thread.
    friend class MessageFrameHandler;

    // Reads the end point and hands the message on.
    void serve();
    void sendFault(const std::string& message);
    // Whether the message went past the listener's limit: as it arrived,
    // or, compressed, once inflated.
    bool oversized();
    // A message past the listener's limit: logs it and aborts the
    // connection, whose further frames of the message nobody could take.
    // False for any other message.
    bool closeIfOversized();
    // Puts the zlib streams over the message streams when compressed.
    void setUpCompression(bool compressed);
    // What the destructor does: ends the reply's compression and drops the
    // serializers' state.
    void finish();
    // Once run has returned and nobody else holds the transport: finishes
    // and lets go of the streams, which others still hold.
    void letGoOfStreams();

    // Counted: a slow request may outlive its connection and the listener's
    // other owners.
    Kivo::AutoPtr<Listener> _pListener;
    Kivo::SharedPtr<ChannelInputStream> _pRequestStream;
    Kivo::SharedPtr<ChannelOutputStream> _pReplyStream;
    std::unique_ptr<Kivo::InflatingInputStream> _pInflater;
    // Over the inflater: bounds the inflated message.
    std::unique_ptr<BoundedInputStream> _pInflated;
    std::unique_ptr<Kivo::DeflatingOutputStream> _pDeflater;
    // Where the reply of a one-way message goes; made when needed.
    std::unique_ptr<Kivo::NullOutputStream> _pDiscard;
    BinarySerializer _serializer;
    BinaryDeserializer _deserializer;
    // Set once run has begun, by a run that finds a thread waiting for it
    // (manual reset); a run with nobody waiting sets nothing.
    Kivo::Event _ready;
    std::atomic<bool> _started{false};
    std::atomic<int> _readyWaiters{0};
    // The end point of the message served and the path made of it, kept
    // with their storage for the next message of a recycled transport.
    std::string _objectId;
    std::string _typeId;
    std::string _path;
    const Kivo::Net::SocketAddress _clientAddress;
    Kivo::Logger& _logger;
    PooledRun<ServerTransport> _pooledRun;
};

} // namespace TCP
} // namespace Drovik
} // namespace Kivo

#endif
