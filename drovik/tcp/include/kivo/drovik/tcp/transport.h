#ifndef KIVO_DROVIK_TCP_TRANSPORT_H
#define KIVO_DROVIK_TCP_TRANSPORT_H

#include "kivo/deflatingstream.h"
#include "kivo/drovik/binarydeserializer.h"
#include "kivo/drovik/binaryserializer.h"
#include "kivo/drovik/tcp/channelstream.h"
#include "kivo/drovik/tcp/connection.h"
#include "kivo/drovik/transport.h"
#include "kivo/inflatingstream.h"
#include "kivo/logger.h"
#include "kivo/sharedptr.h"
#include "kivo/timespan.h"
#include "kivo/uri.h"

#include <atomic>
#include <string>

namespace Kivo
{
namespace Drovik
{
namespace TCP
{

class ConnectionManager;

// The client end of the binary TCP protocol: carries one call at a time
// over a connection shared through the connection manager, on a channel of
// its own, and reads the reply from the frames of that channel. Takes no
// lock; each proxy owns its transport.
//
// Threads: one thread at a time, the one making the call (a proxy is not
// shared between threads without a lock of its own), for every function
// below, unless it says otherwise. Many transports on many threads share a
// connection safely.
class Transport : public Kivo::Drovik::Transport
{
public:
    static const std::string PROTOCOL; // "tcp"

    // Threads: any.
    explicit Transport(ConnectionManager& connectionManager);

    // Threads: the calling one.
    const std::string& endPoint() const override;
    // Stores and parses the object URI; no network traffic. Threads: the
    // calling one.
    void connect(const std::string& endPoint) override;
    // Threads: the calling one.
    void disconnect() override;
    // False also once an event could not reach its subscriber because the
    // subscriber's address refused the connection: its subscription has
    // ended with its connection, and the dispatcher drops it. Threads: any
    // (an event dispatcher asks while the calling thread sends).
    bool connected() const override;
    // A one-way message: beginMessage, then sendMessage. Threads: the
    // calling one.
    Serializer& beginMessage(const std::string& oid, const std::string& tid, const std::string& messageName,
                             SerializerBase::MessageType messageType) override;
    void sendMessage(const std::string& oid, const std::string& tid, const std::string& messageName,
                     SerializerBase::MessageType messageType) override;
    // A call: beginRequest, sendRequest, then endRequest once the reply is
    // read. Threads: the calling one.
    Serializer& beginRequest(const std::string& oid, const std::string& tid, const std::string& messageName,
                             SerializerBase::MessageType messageType) override;
    // Returns once the first bytes of the reply arrived (or the time-out).
    // Threads: the calling one.
    Deserializer& sendRequest(const std::string& oid, const std::string& tid, const std::string& messageName,
                              SerializerBase::MessageType messageType) override;
    // Threads: the calling one.
    void endRequest() override;

    // The longest wait for each frame of a reply; 30 seconds by default.
    // Threads: the calling one.
    void setTimeout(const Kivo::Timespan& timeout);
    Kivo::Timespan getTimeout() const;
    // Compresses later messages with zlib; the server answers likewise.
    // Threads: the calling one.
    void enableCompression(bool enable);
    bool isCompressionEnabled() const;

protected:
    ~Transport() override;

    void setupSerializer(const std::string& oid, const std::string& tid,
                         SerializerBase::MessageType messageType, UInt16 frameFlags);

private:
    void beginCall(const std::string& oid, const std::string& tid, SerializerBase::MessageType messageType,
                   UInt16 frameFlags);
    // Sends the request's last frame and releases the stream.
    void closeRequestStream();
    // Lets go of the messages of the streams, which are kept for the next
    // call.
    void releaseStreams();
    void releaseChannel();
    // The connection for the next call.
    Connection::Ptr connection();

    ConnectionManager& _connectionManager;
    BinarySerializer _serializer;
    BinaryDeserializer _deserializer;
    std::string _endPoint;
    // Set by the thread sending an event while the dispatcher may look.
    std::atomic<bool> _subscriberGone{false};
    Kivo::URI _uri;
    Kivo::Timespan _timeout;
    bool _compression;
    Connection::Ptr _pConnection;
    // The connection of the last call, kept for the next.
    Connection::Ptr _pLastConnection;
    UInt32 _channel;
    Kivo::SharedPtr<ChannelOutputStream> _pRequestStream;
    Kivo::SharedPtr<ChannelInputStream> _pReplyStream;
    Kivo::SharedPtr<Kivo::DeflatingOutputStream> _pDeflater;
    Kivo::SharedPtr<Kivo::InflatingInputStream> _pInflater;
    Kivo::Logger& _logger;
};

} // namespace TCP
} // namespace Drovik
} // namespace Kivo

#endif
