/*
 * Sends a subscriber's event messages as NOTIFY requests, either directly over an HTTP session or,
 * when built with a NotificationDelivery, by posting them to an outbox. connect must come first:
 * it sets up the session and, in queued mode, the outbox, and the sending methods choose their
 * path by whether _pOutbox is set. A message passes through beginMessage, which returns the
 * serializer to write it with, then sendMessage, then endRequest. Both modes take its number from
 * _sequence, while sendInitialEvent uses 0.
 */
#include "kivo/upnp/gena/transport.h"

#include "notificationdelivery.h"
#include "notifyrequest.h"

#include "kivo/bugcheck.h"
#include "kivo/drovik/drovikexception.h"
#include "kivo/exception.h"
#include "kivo/monotonicclock.h"
#include "kivo/net/httpclientsession.h"
#include "kivo/net/httprequest.h"
#include "kivo/net/httpresponse.h"
#include "kivo/nullstream.h"
#include "kivo/streamcopier.h"

namespace Kivo
{
namespace UPnP
{
namespace GENA
{

const std::string Transport::PROTOCOL = "upnp-eventing";
const std::string Transport::NOTIFY = "NOTIFY";
const std::string Transport::HDR_NT = "NT";
const std::string Transport::HDR_NTS = "NTS";
const std::string Transport::HDR_SID = "SID";
const std::string Transport::HDR_SEQ = "SEQ";
const std::string Transport::CONTENT_TYPE = "text/xml; charset=\"utf-8\"";
const std::string Transport::UPNP_EVENT = "upnp:event";
const std::string Transport::UPNP_PROPCHANGE = "upnp:propchange";

// Direct mode: _pDelivery stays null, so connect makes no outbox. Numbering starts at 1 because 0
// belongs to the initial event.
Transport::Transport(const Kivo::Timespan& timeout, bool keepAlive, const Kivo::Timespan& keepAliveTimeout)
    : _sequence(1), _timeout(timeout), _keepAlive(keepAlive), _keepAliveTimeout(keepAliveTimeout),
      _messageSequence(0), _expiry(Kivo::Deadline::never())
{
}

// Queued mode. The settings are read through the parameter that _pDelivery's initializer moves
// away, so the time-out and keep-alive members must stay declared before _pDelivery in the class.
Transport::Transport(std::shared_ptr<NotificationDelivery> pDelivery)
    : _sequence(1), _timeout(pDelivery->settings().connection.answerTimeout),
      _keepAlive(pDelivery->settings().connection.keepAlive),
      _keepAliveTimeout(pDelivery->settings().connection.keepAliveTimeout), _pDelivery(std::move(pDelivery)),
      _messageSequence(0), _expiry(Kivo::Deadline::never())
{
}

Transport::~Transport()
{
    // What is still queued goes nowhere once the subscriber is gone.
    if (_pOutbox)
        _pDelivery->close(_pOutbox);
}

const std::string& Transport::endPoint() const
{
    return _endPoint;
}

void Transport::connect(const std::string& endPoint)
{
    connect(std::vector<std::string>{endPoint});
}

void Transport::connect(const std::vector<std::string>& callbacks)
{
    if (callbacks.empty())
        throw Kivo::InvalidArgumentException("no event callback URL");
    // Every callback is converted before any member changes, so an exception for one of them
    // leaves the previous connection as it was.
    std::vector<Kivo::URI> uris;
    for (const std::string& callback : callbacks)
        uris.push_back(callbackURI(callback));
    // The session is made for the first callback only; the outbox is given the whole list.
    const std::string& endPoint = callbacks.front();
    const Kivo::URI& uri = uris.front();
    Kivo::SharedPtr<Kivo::Net::HTTPClientSession> pSession(
        new Kivo::Net::HTTPClientSession(uri.getHost(), uri.getPort()));
    pSession->setTimeout(_timeout);
    pSession->setKeepAlive(_keepAlive);
    pSession->setKeepAliveTimeout(_keepAliveTimeout);
    _endPoint = endPoint;
    _uri = uri;
    _pSession = pSession;
    if (_pDelivery)
    {
        if (_pOutbox)
            _pDelivery->close(_pOutbox);
        // An outbox is made only when _pDelivery is set, which is why the other methods test
        // _pOutbox alone before using _pDelivery.
        _pOutbox = _pDelivery->createOutbox(uris);
    }
}

void Transport::disconnect()
{
    if (_pOutbox)
        _pDelivery->close(_pOutbox);
    _pOutbox.reset();
    _pSession = Kivo::SharedPtr<Kivo::Net::HTTPClientSession>();
    _endPoint.clear();
    _uri = Kivo::URI();
}

// False once the expiry has passed, once the delivery has abandoned the outbox, or while there is
// no session. Queued mode needs the session too, as the sign that connect has run.
bool Transport::connected() const
{
    if (_expiry.load().hasPassed())
        return false;
    if (_pOutbox && _pDelivery->abandoned(_pOutbox))
        return false;
    return !_pSession.isNull();
}

// Takes 0 as unlimited, the same value parseTimeoutHeader gives for an infinite time-out. After
// expireAfter(1800), connected() turns false about 1800 seconds later unless a further call moves
// the deadline.
void Transport::expireAfter(int seconds) const
{
    _expiry = seconds == 0 ? Kivo::Deadline::never() : Kivo::Deadline::within(Kivo::Timespan(seconds, 0));
}

bool Transport::deliveryFailing() const
{
    return _pOutbox && _pDelivery->failing(_pOutbox);
}

// Throws before connect and after disconnect, so direct sends fail here instead of using a null
// session.
Kivo::Net::HTTPClientSession& Transport::session()
{
    if (_pSession.isNull())
        throw Kivo::NullPointerException();
    return *_pSession;
}

Kivo::Drovik::Serializer& Transport::beginMessage(const std::string& oid, const std::string& tid,
                                                  const std::string& messageName,
                                                  Kivo::Drovik::SerializerBase::MessageType messageType)
{
    // Without an outbox the message is written straight into the request body; with one it is
    // collected in memory, since it is posted only when complete.
    if (!_pOutbox)
        return beginRequest(oid, tid, messageName, messageType);
    if (messageType != Kivo::Drovik::SerializerBase::MESSAGE_EVENT)
        KIVO_BUGCHECK();
    _pMessage = std::make_shared<std::ostringstream>();
    // The number is fixed when the message begins and kept for sendMessage. After 4294967295 the
    // next is 1, not 0, so a later event cannot pass for the initial one.
    _messageSequence = _sequence;
    _sequence = _sequence == 4294967295u ? 1 : _sequence + 1;
    _serializer.setup(*_pMessage);
    return _serializer;
}

void Transport::sendMessage(const std::string&, const std::string&, const std::string&,
                            Kivo::Drovik::SerializerBase::MessageType)
{
    if (_pOutbox)
    {
        if (!_pMessage)
            throw Kivo::IllegalStateException("No event message begun");
        _serializer.reset();
        // Moving leaves _pMessage null, so a second sendMessage without a new beginMessage throws
        // instead of posting the same text twice.
        const std::shared_ptr<std::ostringstream> pMessage = std::move(_pMessage);
        _pDelivery->post(_pOutbox, getAttribute(HDR_SID), _messageSequence, pMessage->str());
        return;
    }
    // In direct mode beginMessage has already sent the request head, so what remains is to take
    // the answer and read its body to the end.
    Kivo::Net::HTTPResponse response;
    std::istream& body = session().receiveResponse(response);
    Kivo::NullOutputStream discard;
    Kivo::StreamCopier::copyStream(body, discard);
}

Kivo::Drovik::Serializer& Transport::beginRequest(const std::string&, const std::string&, const std::string&,
                                                  Kivo::Drovik::SerializerBase::MessageType messageType)
{
    if (messageType != Kivo::Drovik::SerializerBase::MESSAGE_EVENT)
        KIVO_BUGCHECK();
    Kivo::Net::HTTPClientSession& httpSession = session();
    Kivo::Net::HTTPRequest request;
    prepareNotifyRequest(request, _uri, getAttribute(HDR_SID), _sequence);
    // Advanced before the request goes out, so a send that throws still uses up its number.
    _sequence = _sequence == 4294967295u ? 1 : _sequence + 1;
    std::ostream& body = httpSession.sendRequest(request);
    _serializer.setup(body);
    return _serializer;
}

Kivo::Drovik::Deserializer& Transport::sendRequest(const std::string&, const std::string&, const std::string&,
                                                   Kivo::Drovik::SerializerBase::MessageType)
{
    Kivo::Net::HTTPResponse response;
    std::istream& body = session().receiveResponse(response);
    // An answer other than 200 is read to its end before the exception leaves; a 200 answer is
    // left unread for the deserializer, which works on the response stream itself.
    if (response.getStatus() != Kivo::Net::HTTPResponse::HTTP_OK)
    {
        Kivo::NullOutputStream discard;
        Kivo::StreamCopier::copyStream(body, discard);
        throw Kivo::Drovik::TransportException("HTTP Error", response.getReason());
    }
    _deserializer.setup(body);
    return _deserializer;
}

// Also drops a message that was begun but not sent; its sequence number stays used.
void Transport::endRequest()
{
    _serializer.reset();
    _deserializer.reset();
    _pMessage.reset();
}

void Transport::sendInitialEvent(const std::vector<std::pair<std::string, std::string>>& state)
{
    // With no variables, no message numbered 0 is sent at all.
    if (state.empty())
        return;
    std::ostringstream message;
    // A local serializer keeps the initial event apart from _serializer and from any message begun
    // there.
    Serializer serializer;
    serializer.setup(message);
    serializer.serializeMessageBegin("", Kivo::Drovik::SerializerBase::MESSAGE_EVENT);
    for (const auto& variable : state)
        serializer.serialize(variable.first, variable.second);
    serializer.serializeMessageEnd("", Kivo::Drovik::SerializerBase::MESSAGE_EVENT);
    serializer.reset();
    if (_pOutbox)
    {
        // Returns once the event is posted, so a delivery failure shows through deliveryFailing or
        // connected, not as an exception for the answer's status as in direct mode.
        _pDelivery->post(_pOutbox, getAttribute(HDR_SID), 0, message.str());
        return;
    }
    Kivo::Net::HTTPRequest request;
    prepareNotifyRequest(request, _uri, getAttribute(HDR_SID), 0);
    // The whole body is already in memory, so its exact length is announced instead of sending
    // chunks: a 300-byte message gives a Content-Length of 300.
    request.setChunkedTransferEncoding(false);
    request.setContentLength(static_cast<std::streamsize>(message.str().size()));
    session().sendRequest(request) << message.str();
    Kivo::Net::HTTPResponse response;
    std::istream& body = session().receiveResponse(response);
    Kivo::NullOutputStream discard;
    Kivo::StreamCopier::copyStream(body, discard);
    if (response.getStatus() != Kivo::Net::HTTPResponse::HTTP_OK)
        throw Kivo::Drovik::TransportException("HTTP Error", response.getReason());
}

// Holding and releasing act on the outbox alone; in direct mode, or before connect, both do
// nothing.
void Transport::holdNotifications()
{
    if (_pOutbox)
        _pDelivery->hold(_pOutbox);
}

void Transport::releaseNotifications()
{
    if (_pOutbox)
        _pDelivery->release(_pOutbox);
}

// Tells the mode chosen at construction, so it is true even before connect has made an outbox.
bool Transport::isQueued() const
{
    return _pDelivery != nullptr;
}

} // namespace GENA
} // namespace UPnP
} // namespace Kivo
