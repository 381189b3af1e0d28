#ifndef KIVO_UPNP_SOAP_TRANSPORT_H
#define KIVO_UPNP_SOAP_TRANSPORT_H

#include "kivo/drovik/transport.h"
#include "kivo/sharedptr.h"
#include "kivo/timespan.h"
#include "kivo/upnp/soap/deserializer.h"
#include "kivo/upnp/soap/serializer.h"
#include "kivo/uri.h"

#include <memory>
#include <sstream>
#include <string>

namespace Kivo
{
namespace Net
{
class HTTPClientSession;
class HTTPRequest;
} // namespace Net

namespace UPnP
{
namespace SOAP
{

// The control-point side of UPnP control: posts one action per call to the
// control URL given to connect() and hands the response envelope back.
// The action header names the service type held in the transport
// attribute PROP_NAMESPACE. Calls on one transport must not overlap.
class Transport : public Kivo::Drovik::Transport
{
public:
    static const std::string PROTOCOL;
    static const std::string CONTENT_TYPE;
    static const std::string SOAPACTION;
    static const std::string USER_AGENT;

    explicit Transport(bool keepAlive = false);

    const std::string& endPoint() const override;
    // Opens no connection yet; the first call does.
    void connect(const std::string& endPoint) override;
    void disconnect() override;
    bool connected() const override;
    // One-way: the response is read and dropped, whatever its status.
    Kivo::Drovik::Serializer& beginMessage(const std::string& oid, const std::string& tid,
                                           const std::string& messageName,
                                           Kivo::Drovik::SerializerBase::MessageType messageType) override;
    void sendMessage(const std::string& oid, const std::string& tid, const std::string& messageName,
                     Kivo::Drovik::SerializerBase::MessageType messageType) override;
    Kivo::Drovik::Serializer& beginRequest(const std::string& oid, const std::string& tid,
                                           const std::string& messageName,
                                           Kivo::Drovik::SerializerBase::MessageType messageType) override;
    // Status 200, or 500 with an XML body (a fault the reader raises);
    // anything else is a TransportException "HTTP Error" with the reason.
    Kivo::Drovik::Deserializer& sendRequest(const std::string& oid, const std::string& tid,
                                            const std::string& messageName,
                                            Kivo::Drovik::SerializerBase::MessageType messageType) override;
    void endRequest() override;

    // The session settings need a connected transport
    // (IllegalStateException "Transport not connected").
    void setKeepAlive(bool keepAlive);
    bool getKeepAlive() const { return _keepAlive; }
    void setTimeout(const Kivo::Timespan& timeout);
    Kivo::Timespan getTimeout() const;
    void setKeepAliveTimeout(const Kivo::Timespan& timeout);
    Kivo::Timespan getKeepAliveTimeout() const;
    void setUserAgent(const std::string& userAgent) { _userAgent = userAgent; }
    const std::string& getUserAgent() const { return _userAgent; }
    // Off by default: requests are buffered and sent with a Content-Length.
    void setChunkedTransferEncoding(bool chunked) { _chunked = chunked; }
    bool getChunkedTransferEncoding() const { return _chunked; }

protected:
    ~Transport() override;

    void prepareRequest(Kivo::Net::HTTPRequest& request, const std::string& messageName);
    Kivo::Net::HTTPClientSession& requireSession();
    const Kivo::Net::HTTPClientSession& requireSession() const;

private:
    // Posts the buffered envelope when chunked transfer is off.
    void postBuffered(const std::string& messageName);
    Kivo::Net::HTTPClientSession& session();
    // Reads away a reply body that is not needed; gives up the connection
    // when it is too long. A body that broke is a TransportException.
    void drainReply(Kivo::Net::HTTPClientSession& httpSession, std::istream& body);
    // TransportException when the reply body's stream broke.
    static void throwIfBroken(const std::istream& body);

    std::unique_ptr<Kivo::Net::HTTPClientSession> _pSession;
    Serializer _serializer;
    Deserializer _deserializer;
    std::string _endPoint;
    Kivo::URI _uri;
    bool _keepAlive;
    bool _chunked;
    std::string _userAgent;
    Kivo::SharedPtr<std::stringstream> _pRequestBuffer;
};

} // namespace SOAP
} // namespace UPnP
} // namespace Kivo

#endif
