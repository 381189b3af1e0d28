#include "kivo/drovik/tcp/servertransport.h"
#include "kivo/drovik/peertext.h"

#include "kivo/drovik/drovikexception.h"
#include "kivo/drovik/eventsubscriber.h"
#include "kivo/drovik/orb.h"
#include "kivo/drovik/tcp/listener.h"
#include "kivo/drovik/tcp/transport.h"

#include <algorithm>
#include <limits>

namespace Kivo
{
namespace Drovik
{
namespace TCP
{

namespace
{

thread_local const ServerTransport* tCurrentTransport = nullptr;

const std::string LOGGER_NAME("Drovik.TCP.ServerTransport");

// Makes a transport the calling thread's current one for a scope.
class CurrentTransportScope
{
public:
    explicit CurrentTransportScope(const ServerTransport& transport) : _pPrevious(tCurrentTransport)
    {
        tCurrentTransport = &transport;
    }
    ~CurrentTransportScope() { tCurrentTransport = _pPrevious; }

    CurrentTransportScope(const CurrentTransportScope&) = delete;
    CurrentTransportScope& operator=(const CurrentTransportScope&) = delete;

private:
    const ServerTransport* _pPrevious;
};

// Whether path is "<protocol>/<type>/<object>" of the TCP transport.
bool isPathOf(const std::string& path, const std::string& typeId, const std::string& objectId)
{
    const std::string& protocol = Transport::PROTOCOL;
    const std::size_t typeAt = protocol.size() + 1;
    const std::size_t objectAt = typeAt + typeId.size() + 1;
    return path.size() == objectAt + objectId.size() && path.compare(0, protocol.size(), protocol) == 0 &&
           path[protocol.size()] == '/' && path.compare(typeAt, typeId.size(), typeId) == 0 &&
           path[objectAt - 1] == '/' && path.compare(objectAt, objectId.size(), objectId) == 0;
}

} // namespace

ServerTransport::ServerTransport(Listener& listener, const Kivo::SharedPtr<ChannelInputStream>& requestStream,
                                 const Kivo::SharedPtr<ChannelOutputStream>& replyStream, bool compressed,
                                 const Kivo::Net::SocketAddress& clientAddress)
    : _pListener(&listener, true), _pRequestStream(requestStream), _pReplyStream(replyStream), _ready(false),
      _clientAddress(clientAddress), _logger(Kivo::Logger::get(LOGGER_NAME))
{
    setUpCompression(compressed);
}

ServerTransport::~ServerTransport()
{
    finish();
}

void ServerTransport::setUpCompression(bool compressed)
{
    // No string of a message is longer than the message.
    const std::streamsize maxSize = _pListener->getMaxMessageSize();
    _deserializer.setMaxLength(
        static_cast<UInt32>(std::min<std::streamsize>(maxSize, BinaryDeserializer::DEFAULT_MAX_LENGTH)));
    // A plain message is measured as its frames arrive, a compressed one
    // once inflated.
    _pRequestStream->rdbuf()->setLimit(compressed ? std::numeric_limits<std::streamsize>::max() : maxSize);
    if (compressed)
    {
        // A few compressed bytes may inflate to gigabytes: the limit
        // applies to the inflated message.
        _pInflater.reset(
            new Kivo::InflatingInputStream(*_pRequestStream, Kivo::InflatingStreamBuf::STREAM_ZLIB));
        if (_pInflated)
            _pInflated->reset(*_pInflater, maxSize);
        else
            _pInflated = std::make_unique<BoundedInputStream>(*_pInflater, maxSize);
        if (_pReplyStream)
            _pDeflater.reset(
                new Kivo::DeflatingOutputStream(*_pReplyStream, Kivo::DeflatingStreamBuf::STREAM_ZLIB));
    }
}

void ServerTransport::finish()
{
    _serializer.reset();
    _deserializer.reset();
    // The deflater writes its end into the reply stream, which then sends
    // its last frame, so the client is never left waiting for its time-out.
    _pDeflater.reset();
    _pInflater.reset();
}

void ServerTransport::letGoOfStreams()
{
    finish();
    _pRequestStream = nullptr;
    _pReplyStream = nullptr;
}

void ServerTransport::waitReady()
{
    // Either run sees this waiter, or this waiter sees that run has begun.
    _readyWaiters.fetch_add(1);
    if (!_started.load())
        _ready.wait();
}

const ServerTransport* ServerTransport::current()
{
    return tCurrentTransport;
}

void ServerTransport::startOn(Kivo::ThreadPool& pool)
{
    _pooledRun.start(pool, *this);
}

void ServerTransport::run()
{
    Ptr pSelf = _pooledRun.take(*this);
    CurrentTransportScope scope(*this);
    _started.store(true);
    if (_readyWaiters.load() > 0)
        _ready.set();
    try
    {
        serve();
    }
    catch (...)
    {
        // A message read past the size limit fails as it is cut off: that
        // failure is the limit's, logged and answered by closing the
        // connection. Any other goes on to the caller.
        if (closeIfOversized())
            return;
        throw;
    }
    closeIfOversized();
}

void ServerTransport::serve()
{
    if (_pInflater)
        _deserializer.setup(*_pInflated);
    else
        _deserializer.setup(*_pRequestStream);
    std::string& objectId = _objectId;
    std::string& typeId = _typeId;
    try
    {
        _deserializer.deserializeEndPoint(objectId, typeId);
    }
    catch (DeserializerException& exc)
    {
        // The peer learns why its message was refused; run closes the
        // connection of one that is too large.
        if (!oversized())
            sendFault(exc.message());
        return;
    }
    std::string& path = _path;
    // A recycled transport usually serves the same object again: its path
    // is then already there.
    if (!isPathOf(path, typeId, objectId))
        path.assign(Transport::PROTOCOL).append("/").append(typeId).append("/").append(objectId);
    if (objectId.find('#') == std::string::npos)
    {
        if (_logger.debug())
            _logger.debug("Dispatching request to service object: " + peerTextForLog(path));
        if (!ORB::instance().invoke(*_pListener, path, *this))
        {
            _logger.error("Unknown service object: " + peerTextForLog(path));
            sendFault("Unknown service");
        }
    }
    else
    {
        if (_logger.debug())
            _logger.debug("Dispatching event to subscriber: " + peerTextForLog(path));
        Kivo::AutoPtr<EventSubscriber> pSubscriber = _pListener->findEventSubscriber(path);
        if (pSubscriber)
        {
            pSubscriber->invoke(*this, Kivo::AutoPtr<RemoteObject>());
        }
        else
        {
            _logger.error("Unknown event subscriber: " + peerTextForLog(path));
            sendFault("Unknown event subscriber");
        }
    }
}

bool ServerTransport::oversized()
{
    return _pInflater ? _pInflated->exceeded() : _pRequestStream->rdbuf()->exceeded();
}

bool ServerTransport::closeIfOversized()
{
    if (!oversized())
        return false;
    _logger.warning((_pInflater ? "Compressed message from " : "Message from ") + _clientAddress.toString() +
                    (_pInflater ? " inflates past" : " is longer than") +
                    " the message size limit: connection closed");
    if (Connection::Ptr pConnection = _pRequestStream->rdbuf()->connection())
        pConnection->abort();
    return true;
}

void ServerTransport::sendFault(const std::string& message)
{
    DrovikException exc(message);
    sendReply(SerializerBase::MESSAGE_FAULT).serializeFaultMessage("fault", exc);
    endRequest();
}

Deserializer& ServerTransport::beginRequest()
{
    if (_logger.debug())
        _logger.debug("Beginning request...");
    return _deserializer;
}

Serializer& ServerTransport::sendReply(SerializerBase::MessageType)
{
    if (_logger.debug())
        _logger.debug("Sending reply...");
    if (_pDeflater)
        _serializer.setup(*_pDeflater);
    else if (_pReplyStream)
        _serializer.setup(*_pReplyStream);
    else
    {
        if (!_pDiscard)
            _pDiscard = std::make_unique<Kivo::NullOutputStream>();
        _serializer.setup(*_pDiscard);
    }
    return _serializer;
}

void ServerTransport::endRequest()
{
    if (_logger.debug())
        _logger.debug("Request done.");
    if (_pDeflater)
        _pDeflater->close();
    if (_pReplyStream)
        _pReplyStream->close();
}

} // namespace TCP
} // namespace Drovik
} // namespace Kivo
