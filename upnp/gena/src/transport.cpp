#include "kivo/upnp/gena/transport.h"

#include "notifyrequest.h"

#include "kivo/bugcheck.h"
#include "kivo/drovik/drovikexception.h"
#include "kivo/exception.h"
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

Transport::Transport(const Kivo::Timespan& timeout, bool keepAlive, const Kivo::Timespan& keepAliveTimeout)
    : _sequence(1), _timeout(timeout), _keepAlive(keepAlive), _keepAliveTimeout(keepAliveTimeout)
{
}

Transport::~Transport() = default;

const std::string& Transport::endPoint() const
{
    return _endPoint;
}

void Transport::connect(const std::string& endPoint)
{
    const Kivo::URI uri = callbackURI(endPoint);
    Kivo::SharedPtr<Kivo::Net::HTTPClientSession> pSession(
        new Kivo::Net::HTTPClientSession(uri.getHost(), uri.getPort()));
    pSession->setTimeout(_timeout);
    pSession->setKeepAlive(_keepAlive);
    pSession->setKeepAliveTimeout(_keepAliveTimeout);
    _endPoint = endPoint;
    _uri = uri;
    _pSession = pSession;
}

void Transport::disconnect()
{
    _pSession = Kivo::SharedPtr<Kivo::Net::HTTPClientSession>();
    _endPoint.clear();
    _uri = Kivo::URI();
}

bool Transport::connected() const
{
    return !_pSession.isNull();
}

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
    return beginRequest(oid, tid, messageName, messageType);
}

void Transport::sendMessage(const std::string&, const std::string&, const std::string&,
                            Kivo::Drovik::SerializerBase::MessageType)
{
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
    if (response.getStatus() != Kivo::Net::HTTPResponse::HTTP_OK)
    {
        Kivo::NullOutputStream discard;
        Kivo::StreamCopier::copyStream(body, discard);
        throw Kivo::Drovik::TransportException("HTTP Error", response.getReason());
    }
    _deserializer.setup(body);
    return _deserializer;
}

void Transport::endRequest()
{
    _serializer.reset();
    _deserializer.reset();
}

} // namespace GENA
} // namespace UPnP
} // namespace Kivo
