/*
 * Sends SOAP control requests over one HTTP session and reads the replies. After connect(), an
 * exchange is beginRequest(), writing through the serializer it returns, sendRequest(), reading
 * from the deserializer, and endRequest(); beginMessage() and sendMessage() do the same but
 * discard the reply. With _chunked unset the envelope is gathered in _pRequestBuffer and
 * postBuffered() sends it with its length; with it set the envelope goes straight into the
 * session's body stream. A reply that fails while it is read resets the session, so that the next
 * exchange does not meet its remains.
 */
#include "kivo/upnp/soap/transport.h"

#include "bodydrain.h"

#include "kivo/bugcheck.h"
#include "kivo/drovik/drovikexception.h"
#include "kivo/exception.h"
#include "kivo/net/httpclientsession.h"
#include "kivo/net/httprequest.h"
#include "kivo/net/httpresponse.h"
#include "kivo/streamcopier.h"

namespace Kivo
{
namespace UPnP
{
namespace SOAP
{

const std::string Transport::PROTOCOL = "upnp-control";
const std::string Transport::CONTENT_TYPE = "text/xml; charset=\"utf-8\"";
const std::string Transport::SOAPACTION = "SOAPACTION";
const std::string Transport::USER_AGENT = "User-Agent";

namespace
{

const std::string XML_CONTENT_TYPE_PREFIX = "text/xml";

} // namespace

// Control requests carry a Content-Length by default: devices are entitled
// to expect one, and some ignore the arguments of a chunked body.
Transport::Transport(bool keepAlive) : _keepAlive(keepAlive), _chunked(false) {}

Transport::~Transport() = default;

const std::string& Transport::endPoint() const
{
    return _endPoint;
}

void Transport::connect(const std::string& endPoint)
{
    // Parsed into a local first: a malformed end point throws here and leaves the present
    // connection as it was.
    Kivo::URI uri(endPoint);
    _endPoint = endPoint;
    _uri = uri;
    _pSession.reset(new Kivo::Net::HTTPClientSession(_uri.getHost(), _uri.getPort()));
    _pSession->setKeepAlive(_keepAlive);
}

void Transport::disconnect()
{
    _pSession.reset();
    _endPoint.clear();
    _uri = Kivo::URI();
}

bool Transport::connected() const
{
    // Tells only that there is a session object. Resetting the session after a bad exchange keeps
    // that object, so this stays true until disconnect().
    return _pSession != nullptr;
}

Kivo::Net::HTTPClientSession& Transport::requireSession()
{
    if (!_pSession)
        throw Kivo::IllegalStateException("Transport not connected");
    return *_pSession;
}

const Kivo::Net::HTTPClientSession& Transport::requireSession() const
{
    if (!_pSession)
        throw Kivo::IllegalStateException("Transport not connected");
    return *_pSession;
}

Kivo::Net::HTTPClientSession& Transport::session()
{
    // The exchange itself reports a missing connection with this exception; the settings go
    // through requireSession() and give IllegalStateException.
    if (!_pSession)
        throw Kivo::NullPointerException();
    return *_pSession;
}

void Transport::setKeepAlive(bool keepAlive)
{
    // Throws when not connected, before _keepAlive changes. The kept value is given to the session
    // that a later connect() makes.
    requireSession().setKeepAlive(keepAlive);
    _keepAlive = keepAlive;
}

void Transport::setTimeout(const Kivo::Timespan& timeout)
{
    // Set on the present session only: connect() makes a new one and carries over just the
    // keep-alive flag, so timeouts have to be set again.
    requireSession().setTimeout(timeout);
}

Kivo::Timespan Transport::getTimeout() const
{
    return requireSession().getTimeout();
}

void Transport::setKeepAliveTimeout(const Kivo::Timespan& timeout)
{
    requireSession().setKeepAliveTimeout(timeout);
}

Kivo::Timespan Transport::getKeepAliveTimeout() const
{
    return requireSession().getKeepAliveTimeout();
}

void Transport::prepareRequest(Kivo::Net::HTTPRequest& request, const std::string& messageName)
{
    request.setContentType(CONTENT_TYPE);
    request.setChunkedTransferEncoding(_chunked);
    // For the namespace urn:schemas-upnp-org:service:SwitchPower:1 and the message SetTarget the
    // value is "urn:schemas-upnp-org:service:SwitchPower:1#SetTarget", the quotes being part of
    // it.
    request.set(SOAPACTION,
                "\"" + getAttribute(Kivo::Drovik::SerializerBase::PROP_NAMESPACE) + "#" + messageName + "\"");
    if (!_userAgent.empty())
        request.set(USER_AGENT, _userAgent);
}

Kivo::Drovik::Serializer& Transport::beginRequest(const std::string&, const std::string&,
                                                  const std::string& messageName,
                                                  Kivo::Drovik::SerializerBase::MessageType messageType)
{
    if (messageType != Kivo::Drovik::SerializerBase::MESSAGE_REQUEST)
        KIVO_BUGCHECK();
    // postBuffered() tests _chunked again, so it must not change between here and the send. In the
    // buffered case nothing touches the session yet, and a missing connection shows only when the
    // request is sent.
    if (_chunked)
    {
        Kivo::Net::HTTPRequest request(Kivo::Net::HTTPRequest::HTTP_POST, _uri.getPathEtc(),
                                       Kivo::Net::HTTPMessage::HTTP_1_1);
        prepareRequest(request, messageName);
        std::ostream& body = session().sendRequest(request);
        _serializer.setup(body);
    }
    else
    {
        _pRequestBuffer = new std::stringstream;
        _serializer.setup(*_pRequestBuffer);
    }
    return _serializer;
}

Kivo::Drovik::Serializer& Transport::beginMessage(const std::string& oid, const std::string& tid,
                                                  const std::string& messageName,
                                                  Kivo::Drovik::SerializerBase::MessageType messageType)
{
    return beginRequest(oid, tid, messageName, messageType);
}

void Transport::postBuffered(const std::string& messageName)
{
    if (_chunked)
        return;
    Kivo::Net::HTTPClientSession& httpSession = session();
    Kivo::Net::HTTPRequest request(Kivo::Net::HTTPRequest::HTTP_POST, _uri.getPathEtc(),
                                   Kivo::Net::HTTPMessage::HTTP_1_1);
    prepareRequest(request, messageName);
    const std::string body = _pRequestBuffer ? _pRequestBuffer->str() : std::string();
    request.setContentLength(static_cast<std::streamsize>(body.size()));
    std::ostream& out = httpSession.sendRequest(request);
    std::istringstream in(body);
    Kivo::StreamCopier::copyStream(in, out, 8192);
}

Kivo::Drovik::Deserializer& Transport::sendRequest(const std::string&, const std::string&,
                                                   const std::string& messageName,
                                                   Kivo::Drovik::SerializerBase::MessageType)
{
    postBuffered(messageName);
    Kivo::Net::HTTPClientSession& httpSession = session();
    Kivo::Net::HTTPResponse response;
    std::istream& body = httpSession.receiveResponse(response);
    // SOAP faults come with status 500, so an XML body under it is read like a reply; an HTML
    // error page under the same status is not.
    if (response.getStatus() == Kivo::Net::HTTPResponse::HTTP_OK ||
        (response.getStatus() == Kivo::Net::HTTPResponse::HTTP_INTERNAL_SERVER_ERROR &&
         response.getContentType().compare(0, XML_CONTENT_TYPE_PREFIX.size(), XML_CONTENT_TYPE_PREFIX) == 0))
    {
        try
        {
            _deserializer.setup(body);
        }
        catch (...)
        {
            // A refused envelope may be left half read: the connection
            // cannot carry another exchange.
            httpSession.reset();
            throwIfBroken(body);
            throw;
        }
        return _deserializer;
    }
    // An error page is not needed; a huge one costs the connection.
    drainReply(httpSession, body);
    throw Kivo::Drovik::TransportException("HTTP Error", response.getReason());
}

void Transport::drainReply(Kivo::Net::HTTPClientSession& httpSession, std::istream& body)
{
    try
    {
        // Bytes left unread would be taken for the start of the next reply, so the connection is
        // given up instead.
        if (!drainBody(body, _deserializer.getMaxEnvelopeSize()))
            httpSession.reset();
    }
    catch (const Kivo::Exception&)
    {
        // The reset comes first, as throwIfBroken() may leave with its own exception in place of
        // this one.
        httpSession.reset();
        throwIfBroken(body);
        throw;
    }
}

void Transport::throwIfBroken(const std::istream& body)
{
    // Where the body stream broke (the connection failed, or ended before
    // the body did), what was read of it is not the reply, whatever the
    // parser made of it.
    if (body.bad())
        throw Kivo::Drovik::TransportException("Reply not received whole");
}

void Transport::sendMessage(const std::string&, const std::string&, const std::string& messageName,
                            Kivo::Drovik::SerializerBase::MessageType)
{
    postBuffered(messageName);
    Kivo::Net::HTTPClientSession& httpSession = session();
    Kivo::Net::HTTPResponse response;
    // The status is not examined, but the body is still read off so that the connection can carry
    // the next request.
    drainReply(httpSession, httpSession.receiveResponse(response));
}

void Transport::endRequest()
{
    // The serializer keeps a pointer to the request buffer, so it lets go before the buffer does.
    _serializer.reset();
    _deserializer.reset();
    _pRequestBuffer = nullptr;
}

} // namespace SOAP
} // namespace UPnP
} // namespace Kivo
