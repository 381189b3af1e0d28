#include "kivo/drovik/soap/transport.h"

#include "messagebuffer.h"
#include "soaphttp.h"
#include "unflushedbody.h"

#include "kivo/bugcheck.h"
#include "kivo/drovik/drovikexception.h"
#include "kivo/exception.h"
#include "kivo/net/httpbasiccredentials.h"
#include "kivo/net/httpclientsession.h"
#include "kivo/net/httprequest.h"
#include "kivo/net/httpresponse.h"
#include "kivo/net/httpsessionfactory.h"

namespace Kivo
{
namespace Drovik
{
namespace SOAP
{

namespace
{

// Reads the reply body with read. Where the body stream broke (the
// connection failed, or ended before the body did), what was read of it is
// not the reply, whatever the parser made of it: a transport failure.
template <class Read> void readReply(std::istream& body, Read read)
{
    try
    {
        read();
    }
    catch (const TransportException&)
    {
        throw;
    }
    catch (const Kivo::Exception& exc)
    {
        if (!body.bad())
            throw;
        throw TransportException("Reply not received whole", exc);
    }
}

} // namespace

const std::string Transport::PROTOCOL = "soap";
const std::string Transport::PROTOCOL_SOAP11 = "soap-1.1";
const std::string Transport::PROTOCOL_SOAP12 = "soap-1.2";
const std::string Transport::CONTENT_TYPE_SOAP11 = "text/xml; charset=\"utf-8\"";
const std::string Transport::CONTENT_TYPE_SOAP12 = "application/soap+xml; charset=\"utf-8\"";
const std::string Transport::PROP_ACTION = "action";
const std::string Transport::PROP_KEEP_ALIVE = "keepAlive";
const std::string Transport::SOAPACTION = "SOAPAction";
const std::string Transport::USER_AGENT = "User-Agent";

// What a request's head depends on, apart from credentials and an MTOM
// package's boundary, which are made afresh for each request.
struct Transport::RequestSettings
{
    bool ready = false;
    std::string endPoint;
    std::string action;
    std::string userAgent;
    Serializer::SOAPVersion version = Serializer::SOAP_1_1;
    bool compression = false;

    // Whether the settings are still those recorded; records them if not.
    bool hold(const Transport& transport)
    {
        const std::string& soapAction = transport.action();
        const Serializer::SOAPVersion soapVersion = transport._serializer.getSOAPVersion();
        if (ready && endPoint == transport._endPoint && action == soapAction &&
            userAgent == transport._userAgent && version == soapVersion &&
            compression == transport._compression)
            return true;
        endPoint = transport._endPoint;
        action = soapAction;
        userAgent = transport._userAgent;
        version = soapVersion;
        compression = transport._compression;
        ready = true;
        return false;
    }
};

// The request of sized bodies, and the one it is copied from while the
// settings it was prepared with hold: the copy keeps the storage of the
// fields from one request to the next. A chunked request is sent again as
// it is while its settings hold.
struct Transport::SizedRequests
{
    Kivo::Net::HTTPRequest request;
    Kivo::Net::HTTPRequest prototype;
    RequestSettings settings;
    Kivo::Net::HTTPRequest chunked;
    RequestSettings chunkedSettings;
};

// The chunked request body as the serializer writes it, and the zlib state
// of compressed requests, kept from one call to the next.
struct Transport::ChunkedBody
{
    UnflushedBody stream;
    GzipWriter gzip;
};

Transport::Transport() : Transport(Serializer::SOAP_1_1) {}

Transport::Transport(Serializer::SOAPVersion version)
    : _serializer(version, false), _keepAlive(false), _chunked(true), _compression(false), _mtom(false),
      _authMode(AUTH_NONE)
{
}

Transport::~Transport() = default;

Kivo::Net::HTTPSessionFactory& Transport::httpSessionFactory()
{
    static Kivo::Net::HTTPSessionFactory factory;
    return factory;
}

const std::string& Transport::endPoint() const
{
    return _endPoint;
}

void Transport::connect(const std::string& endPoint)
{
    _endPoint = endPoint;
    _uri = Kivo::URI(endPoint);
    _pathEtc = _uri.getPathEtc();
    _pSession = httpSessionFactory().createClientSession(_uri);
    _pSession->setKeepAlive(_keepAlive);
}

void Transport::disconnect()
{
    _pSession = nullptr;
    _endPoint.clear();
    _uri = Kivo::URI();
    _pathEtc.clear();
}

bool Transport::connected() const
{
    return !_pSession.isNull();
}

Kivo::Net::HTTPClientSession& Transport::requireSession()
{
    if (_pSession.isNull())
        throw Kivo::IllegalStateException("Transport not connected");
    return *_pSession;
}

const Kivo::Net::HTTPClientSession& Transport::requireSession() const
{
    if (_pSession.isNull())
        throw Kivo::IllegalStateException("Transport not connected");
    return *_pSession;
}

Kivo::Net::HTTPClientSession& Transport::session()
{
    // Sending without a connection is a caller's error.
    if (_pSession.isNull())
        throw Kivo::NullPointerException();
    return *_pSession;
}

void Transport::enableKeepAlive(bool enable)
{
    requireSession().setKeepAlive(enable);
    _keepAlive = enable;
}

void Transport::setKeepAliveTimeout(const Kivo::Timespan& timeout)
{
    requireSession().setKeepAliveTimeout(timeout);
}

Kivo::Timespan Transport::getKeepAliveTimeout() const
{
    return requireSession().getKeepAliveTimeout();
}

void Transport::setTimeout(const Kivo::Timespan& timeout)
{
    requireSession().setTimeout(timeout);
}

Kivo::Timespan Transport::getTimeout() const
{
    return requireSession().getTimeout();
}

void Transport::setUsername(const std::string& username)
{
    _credentials.setUsername(username);
}

const std::string& Transport::getUsername() const
{
    return _credentials.getUsername();
}

void Transport::setPassword(const std::string& password)
{
    _credentials.setPassword(password);
}

const std::string& Transport::getPassword() const
{
    return _credentials.getPassword();
}

const std::string& Transport::action() const
{
    static const std::string none;
    return getAttribute(PROP_ACTION, none);
}

Kivo::Net::HTTPRequest Transport::makeRequest() const
{
    return Kivo::Net::HTTPRequest(Kivo::Net::HTTPRequest::HTTP_POST, _pathEtc,
                                  Kivo::Net::HTTPMessage::HTTP_1_1);
}

void Transport::prepareRequest(Kivo::Net::HTTPRequest& request)
{
    const std::string& soapAction = action();
    const bool soap11 = _serializer.getSOAPVersion() == Serializer::SOAP_1_1;
    if (_mtom)
        request.setContentType(_contentType);
    else if (soap11)
        request.setContentType(CONTENT_TYPE_SOAP11);
    else if (soapAction.empty())
        request.setContentType(CONTENT_TYPE_SOAP12);
    else
        request.setContentType(CONTENT_TYPE_SOAP12 + "; action=\"" + soapAction + "\"");
    request.setChunkedTransferEncoding(_chunked);
    request.set("Accept-Encoding", SOAPHTTP::GZIP);
    if (_compression && _chunked)
        request.set(SOAPHTTP::CONTENT_ENCODING, SOAPHTTP::GZIP);
    if (_authMode == AUTH_HTTP_BASIC)
        Kivo::Net::HTTPBasicCredentials(_credentials.getUsername(), _credentials.getPassword())
            .authenticate(request);
    if (soap11)
        request.set(SOAPACTION, "\"" + soapAction + "\"");
    if (!_userAgent.empty())
        request.set(USER_AGENT, _userAgent);
}

Kivo::Drovik::Serializer& Transport::beginMessage(const std::string& oid, const std::string& tid,
                                                  const std::string& messageName,
                                                  SerializerBase::MessageType messageType)
{
    return beginRequest(oid, tid, messageName, messageType);
}

Kivo::Drovik::Serializer& Transport::beginRequest(const std::string&, const std::string&, const std::string&,
                                                  SerializerBase::MessageType messageType)
{
    if (messageType != SerializerBase::MESSAGE_REQUEST)
        KIVO_BUGCHECK();
    // Set through the transport's attributes, which a proxy's user reaches
    // without knowing the transport's class.
    static const std::string none;
    const std::string& keepAlive = getAttribute(PROP_KEEP_ALIVE, none);
    if (!keepAlive.empty() && (keepAlive == "true") != _keepAlive)
        enableKeepAlive(keepAlive == "true");
    _serializer.enableMTOM(_mtom);
    if (_mtom)
        _contentType = _serializer.createMTOMContentType(action());
    if (_chunked)
    {
        std::ostream& body = session().sendRequest(chunkedRequest());
        if (!_pChunkedBody)
            _pChunkedBody = std::make_unique<ChunkedBody>();
        if (_compression)
            _pChunkedBody->stream.attach(_pChunkedBody->gzip.begin(body));
        else
            _pChunkedBody->stream.attach(body);
        _serializer.keepWriterFor(_pChunkedBody->stream);
        _serializer.setup(_pChunkedBody->stream);
    }
    else
    {
        if (!_pRequestBuffer)
            _pRequestBuffer = std::make_unique<MessageBuffer>();
        _serializer.keepWriterFor(*_pRequestBuffer);
        _pRequestBuffer->restart();
        _serializer.setup(*_pRequestBuffer);
    }
    return _serializer;
}

void Transport::endCompressedRequest()
{
    // The gzip trailer completes the body.
    if (_pChunkedBody)
        _pChunkedBody->gzip.end();
}

std::istream& Transport::send(Kivo::Net::HTTPRequest& request, Kivo::Net::HTTPResponse& response)
{
    Kivo::Net::HTTPClientSession& httpSession = session();
    std::ostream& body = httpSession.sendRequest(request);
    const std::string& text = _pRequestBuffer->text();
    body.write(text.data(), static_cast<std::streamsize>(text.size()));
    return httpSession.receiveResponse(response);
}

Transport::SizedRequests& Transport::keptRequests()
{
    if (!_pSizedRequests)
        _pSizedRequests = std::make_unique<SizedRequests>();
    return *_pSizedRequests;
}

Kivo::Net::HTTPRequest& Transport::sizedRequest()
{
    SizedRequests& sized = keptRequests();
    if (_authMode != AUTH_NONE || _mtom || _chunked)
    {
        sized.settings.ready = false;
        sized.request = makeRequest();
        prepareRequest(sized.request);
        return sized.request;
    }
    if (!sized.settings.hold(*this))
    {
        sized.prototype = makeRequest();
        prepareRequest(sized.prototype);
        // Set for every request: the field is there to take the length.
        sized.prototype.setContentLength(0);
    }
    sized.request = sized.prototype;
    return sized.request;
}

Kivo::Net::HTTPRequest& Transport::chunkedRequest()
{
    SizedRequests& kept = keptRequests();
    // The session leaves a request as it is only on a kept connection
    // without a proxy: otherwise it adds to it (Connection: close, the
    // proxy's prefix of the URI).
    Kivo::Net::HTTPClientSession& httpSession = session();
    const bool reusable =
        _authMode == AUTH_NONE && !_mtom && httpSession.getKeepAlive() && httpSession.getProxyHost().empty();
    if (!reusable || !kept.chunkedSettings.hold(*this))
    {
        if (!reusable)
            kept.chunkedSettings.ready = false;
        kept.chunked = makeRequest();
        prepareRequest(kept.chunked);
    }
    return kept.chunked;
}

std::istream& Transport::sendBuffered(Kivo::Net::HTTPResponse& response)
{
    Kivo::Net::HTTPRequest& request = sizedRequest();
    request.setContentLength(static_cast<std::streamsize>(_pRequestBuffer->text().size()));
    return send(request, response);
}

Kivo::Drovik::Deserializer& Transport::sendRequest(const std::string&, const std::string&, const std::string&,
                                                   SerializerBase::MessageType)
{
    endCompressedRequest();
    Kivo::Net::HTTPResponse response;
    std::istream* pBody = nullptr;
    if (_chunked)
    {
        pBody = &session().receiveResponse(response);
    }
    else
    {
        pBody = &sendBuffered(response);
        if (response.getStatus() == Kivo::Net::HTTPResponse::HTTP_UNAUTHORIZED &&
            (_authMode == AUTH_HTTP_CHALLENGE || _authMode == AUTH_HTTP_CHALLENGE_ANY))
        {
            SOAPHTTP::discard(*pBody);
            Kivo::Net::HTTPRequest& request = _pSizedRequests->request;
            _credentials.authenticate(request, response);
            response = Kivo::Net::HTTPResponse();
            pBody = &send(request, response);
        }
    }

    readReply(*pBody,
              [&]
              {
                  const std::string& contentType = response.getContentType();
                  const bool soapReply = contentType.compare(0, 8, "text/xml") == 0 ||
                                         contentType.compare(0, 20, "application/soap+xml") == 0 ||
                                         SOAPHTTP::isMultipart(contentType);
                  // A SOAP 1.1 fault comes with 500; SOAP 1.2 answers Sender faults with
                  // 400. Both carry the fault the caller must get, not a transport error.
                  const Kivo::Net::HTTPResponse::HTTPStatus status = response.getStatus();
                  const bool faultStatus = status == Kivo::Net::HTTPResponse::HTTP_INTERNAL_SERVER_ERROR ||
                                           status == Kivo::Net::HTTPResponse::HTTP_BAD_REQUEST;
                  if (status != Kivo::Net::HTTPResponse::HTTP_OK && !(faultStatus && soapReply))
                  {
                      SOAPHTTP::discard(*pBody);
                      throw TransportException("HTTP Error", response.getReason());
                  }

                  if (SOAPHTTP::isMultipart(contentType))
                  {
                      _deserializer.enableMTOM(true);
                      _deserializer.parseContentType(contentType);
                  }
                  else
                  {
                      _deserializer.enableMTOM(false);
                  }
                  static const std::string none;
                  if (response.get(SOAPHTTP::CONTENT_ENCODING, none) == SOAPHTTP::GZIP)
                  {
                      SOAPHTTP::readGzip(*pBody, _deserializer);
                  }
                  else
                  {
                      _deserializer.setup(*pBody);
                  }
                  SOAPHTTP::discard(*pBody);
              });
    return _deserializer;
}

void Transport::sendMessage(const std::string&, const std::string&, const std::string&,
                            SerializerBase::MessageType)
{
    endCompressedRequest();
    Kivo::Net::HTTPResponse response;
    std::istream& body = _chunked ? session().receiveResponse(response) : sendBuffered(response);
    readReply(body, [&] { SOAPHTTP::discard(body); });
}

void Transport::endRequest()
{
    _serializer.reset();
    _deserializer.reset();
    if (_pRequestBuffer)
        _pRequestBuffer->restart();
    // A compressed request given up before it was sent is ended now, while
    // the session's stream is still there: later the session may be gone.
    // The call has failed already, so a failure to end it adds nothing.
    try
    {
        endCompressedRequest();
    }
    catch (...)
    {
        // The call has failed already, which is what its caller is told.
    }
}

} // namespace SOAP
} // namespace Drovik
} // namespace Kivo
