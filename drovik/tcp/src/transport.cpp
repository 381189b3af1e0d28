#include "kivo/drovik/tcp/transport.h"

#include "kivo/bugcheck.h"
#include "kivo/drovik/tcp/connectionmanager.h"
#include "kivo/errorhandler.h"
#include "kivo/format.h"
#include "kivo/net/netexception.h"

namespace Kivo
{
namespace Drovik
{
namespace TCP
{

namespace
{

const Kivo::Timespan DEFAULT_REPLY_TIMEOUT(30, 0);

// The frame types of a call: requests are answered in REPL frames, events
// in EVNR frames; a TCP transport sends nothing else.
UInt32 frameTypeOf(SerializerBase::MessageType messageType, bool reply)
{
    if (messageType == SerializerBase::MESSAGE_REQUEST)
        return reply ? FRAME_TYPE_REPL : FRAME_TYPE_REQU;
    if (messageType == SerializerBase::MESSAGE_EVENT)
        return reply ? FRAME_TYPE_EVNR : FRAME_TYPE_EVNT;
    KIVO_BUGCHECK_MSG("a TCP transport sends only requests and events");
    return 0;
}

UInt32 requestFrameType(SerializerBase::MessageType messageType)
{
    return frameTypeOf(messageType, false);
}

UInt32 replyFrameType(SerializerBase::MessageType messageType)
{
    return frameTypeOf(messageType, true);
}

} // namespace

const std::string Transport::PROTOCOL("tcp");

Transport::Transport(ConnectionManager& connectionManager)
    : _connectionManager(connectionManager), _timeout(DEFAULT_REPLY_TIMEOUT), _compression(false),
      _channel(0), _logger(Kivo::Logger::get("Drovik.TCP.Transport"))
{
}

Transport::~Transport()
{
    try
    {
        releaseChannel();
        _serializer.reset();
        _deserializer.reset();
    }
    catch (const Kivo::Exception& exc)
    {
        // A destructor passes nothing on: the error handler hears of it.
        Kivo::ErrorHandler::handle(exc);
    }
    catch (...)
    {
        Kivo::ErrorHandler::handle();
    }
}

const std::string& Transport::endPoint() const
{
    return _endPoint;
}

void Transport::connect(const std::string& endPoint)
{
    _endPoint = endPoint;
    _subscriberGone = false;
    _uri = Kivo::URI(endPoint);
    _pLastConnection = Connection::Ptr();
}

void Transport::disconnect()
{
    _endPoint.clear();
    _uri = Kivo::URI();
    _pLastConnection = Connection::Ptr();
}

bool Transport::connected() const
{
    return !_subscriberGone && !_endPoint.empty();
}

void Transport::setTimeout(const Kivo::Timespan& timeout)
{
    _timeout = timeout;
}

Kivo::Timespan Transport::getTimeout() const
{
    return _timeout;
}

void Transport::enableCompression(bool enable)
{
    _compression = enable;
}

bool Transport::isCompressionEnabled() const
{
    return _compression;
}

Serializer& Transport::beginMessage(const std::string& oid, const std::string& tid,
                                    const std::string& messageName, SerializerBase::MessageType messageType)
{
    if (_logger.debug())
        _logger.debug(Kivo::format("Beginning one-way request '%s' to %s.", messageName, _endPoint));
    beginCall(oid, tid, messageType, FRAME_FLAG_ONEWAY);
    return _serializer;
}

void Transport::sendMessage(const std::string&, const std::string&, const std::string&,
                            SerializerBase::MessageType)
{
    if (_logger.debug())
        _logger.debug("Completing one-way request.");
    closeRequestStream();
    releaseChannel();
}

Serializer& Transport::beginRequest(const std::string& oid, const std::string& tid,
                                    const std::string& messageName, SerializerBase::MessageType messageType)
{
    if (_logger.debug())
        _logger.debug(Kivo::format("Beginning request '%s' to %s.", messageName, _endPoint));
    beginCall(oid, tid, messageType, 0);
    return _serializer;
}

Deserializer& Transport::sendRequest(const std::string&, const std::string&, const std::string&,
                                     SerializerBase::MessageType)
{
    if (_logger.debug())
        _logger.debug("Sending request...");
    // The reply's queue was registered with the channel (beginCall), so no
    // reply frame can arrive unclaimed.
    closeRequestStream();
    if (_compression)
    {
        _pInflater = new Kivo::InflatingInputStream(*_pReplyStream, Kivo::InflatingStreamBuf::STREAM_ZLIB);
        _deserializer.setup(*_pInflater);
    }
    else
    {
        _deserializer.setup(*_pReplyStream);
    }
    return _deserializer;
}

void Transport::endRequest()
{
    if (_logger.debug())
        _logger.debug("Request done.");
    _serializer.reset();
    _deserializer.reset();
    _pInflater = nullptr;
    releaseStreams();
    releaseChannel();
    _pConnection = Connection::Ptr();
}

void Transport::beginCall(const std::string& oid, const std::string& tid,
                          SerializerBase::MessageType messageType, UInt16 frameFlags)
{
    // Checked before any connection or channel is taken.
    requestFrameType(messageType);
    // A call that was never finished gives its streams and channel back
    // first.
    _pInflater = nullptr;
    _pDeflater = nullptr;
    releaseStreams();
    releaseChannel();
    try
    {
        _pConnection = connection();
    }
    catch (Kivo::Net::ConnectionRefusedException&)
    {
        // A subscriber's events travel on the connection it subscribed on;
        // once that has gone, its address takes no connection (or only one
        // to itself): it will never be reached again.
        if (messageType == SerializerBase::MESSAGE_EVENT)
            _subscriberGone = true;
        throw;
    }
    if (frameFlags & FRAME_FLAG_ONEWAY)
    {
        _channel = _pConnection->allocChannel();
    }
    else if (_pReplyStream)
    {
        // The channel and the reply's queue are taken under one lock, and
        // given back under one as the reply stream is released.
        _channel = _pReplyStream->reopenOnNewChannel(_pConnection, replyFrameType(messageType), _timeout);
    }
    else
    {
        _channel = _pConnection->allocChannel();
        _pReplyStream = new ChannelInputStream(_pConnection, replyFrameType(messageType), _channel, _timeout);
    }
    setupSerializer(oid, tid, messageType, frameFlags);
}

void Transport::setupSerializer(const std::string& oid, const std::string& tid,
                                SerializerBase::MessageType messageType, UInt16 frameFlags)
{
    UInt32 frameType = requestFrameType(messageType);
    if (_compression)
        frameFlags |= FRAME_FLAG_DEFLATE;
    if (_pRequestStream)
        _pRequestStream->reopen(_pConnection, frameType, _channel, frameFlags);
    else
        _pRequestStream = new ChannelOutputStream(_pConnection, frameType, _channel, frameFlags);
    if (_compression)
    {
        _pDeflater = new Kivo::DeflatingOutputStream(*_pRequestStream, Kivo::DeflatingStreamBuf::STREAM_ZLIB);
        _serializer.setup(*_pDeflater);
    }
    else
    {
        _serializer.setup(*_pRequestStream);
    }
    // An event names its subscription after "#", so the subscriber side
    // finds it.
    if (messageType == SerializerBase::MESSAGE_EVENT)
        _serializer.serializeEndPoint(oid + "#" + _uri.getFragment(), tid);
    else
        _serializer.serializeEndPoint(oid, tid);
}

void Transport::closeRequestStream()
{
    if (_pDeflater)
    {
        Kivo::SharedPtr<Kivo::DeflatingOutputStream> pDeflater = _pDeflater;
        _pDeflater = nullptr;
        pDeflater->close();
    }
    if (_pRequestStream)
    {
        // Released whatever happens: the message no longer counts as open.
        struct Release
        {
            ChannelOutputStream& stream;
            ~Release() { stream.release(); }
        } release{*_pRequestStream};
        _pRequestStream->close();
    }
}

void Transport::releaseStreams()
{
    // A request left unfinished still ends with its last frame, as it did
    // when each call had streams of its own.
    if (_pRequestStream)
        _pRequestStream->finish();
    if (_pReplyStream)
    {
        // The channel the reply stream holds is the call's: it goes back
        // with the stream's queue.
        if (_pReplyStream->rdbuf()->heldChannel() != 0)
            _channel = 0;
        _pReplyStream->release();
    }
}

Connection::Ptr Transport::connection()
{
    // While the connection of the last call is established, the manager
    // would hand out that one again: asking it means parsing the address
    // and a lookup by it on every call.
    if (!_pLastConnection || _pLastConnection->state() != Connection::STATE_ESTABLISHED)
        _pLastConnection = _connectionManager.getConnection(_uri);
    return _pLastConnection;
}

void Transport::releaseChannel()
{
    // A channel the reply stream holds goes back with the stream's queue.
    if (_pReplyStream && _pReplyStream->rdbuf()->heldChannel() != 0)
        _pReplyStream->release();
    else if (_pConnection && _channel != 0)
        _pConnection->releaseChannel(_channel);
    _channel = 0;
}

} // namespace TCP
} // namespace Drovik
} // namespace Kivo
