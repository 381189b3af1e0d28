#ifndef KIVO_DROVIK_SOAP_TRANSPORT_H
#define KIVO_DROVIK_SOAP_TRANSPORT_H

#include "kivo/drovik/soap/deserializer.h"
#include "kivo/drovik/soap/serializer.h"
#include "kivo/drovik/transport.h"
#include "kivo/net/httpcredentials.h"
#include "kivo/sharedptr.h"
#include "kivo/timespan.h"
#include "kivo/uri.h"

#include <memory>
#include <string>

namespace Kivo
{
namespace Net
{
class HTTPClientSession;
class HTTPRequest;
class HTTPResponse;
class HTTPSessionFactory;
} // namespace Net

namespace Drovik
{
namespace SOAP
{

class MessageBuffer;

// The client side of remote calls over SOAP on HTTP: each call is one POST
// to the path of the object URI given to connect, its envelope written by
// the SOAP Serializer and the reply read by the SOAP Deserializer. Requests
// go out chunked (optionally gzip-compressed) or, with chunked encoding off,
// buffered with a content length; replies may be gzip-encoded or MTOM
// packages. The SOAP action comes from the transport attribute "action";
// the attribute "keepAlive" ("true" or "false") switches persistent
// connections on or off for the calls that follow, as enableKeepAlive does,
// so that a proxy's user can set it without the transport's class. Keep-alive
// is off unless set. One call at a time.
class Transport : public Kivo::Drovik::Transport
{
public:
    enum AuthMode
    {
        AUTH_NONE = 0,
        // Basic credentials on every request.
        AUTH_HTTP_BASIC = 1,
        // One more try answering the server's challenge after a 401.
        AUTH_HTTP_CHALLENGE = 2,
        AUTH_HTTP_CHALLENGE_ANY = 3
    };

    static const std::string PROTOCOL;
    static const std::string PROTOCOL_SOAP11;
    static const std::string PROTOCOL_SOAP12;
    static const std::string CONTENT_TYPE_SOAP11;
    static const std::string CONTENT_TYPE_SOAP12;
    static const std::string PROP_ACTION;
    static const std::string PROP_KEEP_ALIVE;
    static const std::string SOAPACTION;
    static const std::string USER_AGENT;

    Transport();
    explicit Transport(Serializer::SOAPVersion version);

    // The session factory of all SOAP transports; applications may register
    // further URI schemes with it.
    static Kivo::Net::HTTPSessionFactory& httpSessionFactory();

    const std::string& endPoint() const override;
    // UnknownURISchemeException when the URI's scheme has no session
    // instantiator.
    void connect(const std::string& endPoint) override;
    void disconnect() override;
    bool connected() const override;
    Kivo::Drovik::Serializer& beginMessage(const std::string& oid, const std::string& tid,
                                           const std::string& messageName,
                                           SerializerBase::MessageType messageType) override;
    // The reply's status is not examined.
    void sendMessage(const std::string& oid, const std::string& tid, const std::string& messageName,
                     SerializerBase::MessageType messageType) override;
    Kivo::Drovik::Serializer& beginRequest(const std::string& oid, const std::string& tid,
                                           const std::string& messageName,
                                           SerializerBase::MessageType messageType) override;
    // TransportException "HTTP Error" with the reason phrase for a status
    // other than 200, or a 500 or 400 that carries a SOAP message (a fault,
    // raised as RemoteException when the reply is read; SOAP 1.2 answers
    // Sender faults with 400).
    Kivo::Drovik::Deserializer& sendRequest(const std::string& oid, const std::string& tid,
                                            const std::string& messageName,
                                            SerializerBase::MessageType messageType) override;
    void endRequest() override;

    // The session settings need a connection (IllegalStateException).
    void enableKeepAlive(bool enable);
    bool isKeepAliveEnabled() const { return _keepAlive; }
    void setKeepAliveTimeout(const Kivo::Timespan& timeout);
    Kivo::Timespan getKeepAliveTimeout() const;
    void setTimeout(const Kivo::Timespan& timeout);
    Kivo::Timespan getTimeout() const;

    void enableChunkedTransferEncoding(bool enable) { _chunked = enable; }
    bool isChunkedTransferEncodingEnabled() const { return _chunked; }
    // Applies only to chunked requests.
    void enableCompression(bool enable) { _compression = enable; }
    bool isCompressionEnabled() const { return _compression; }
    void enableMTOM(bool enable) { _mtom = enable; }
    bool isMTOMEnabled() const { return _mtom; }
    void setUserAgent(const std::string& userAgent) { _userAgent = userAgent; }
    const std::string& getUserAgent() const { return _userAgent; }
    void setUsername(const std::string& username);
    const std::string& getUsername() const;
    void setPassword(const std::string& password);
    const std::string& getPassword() const;
    void setAuthentication(AuthMode mode) { _authMode = mode; }
    AuthMode getAuthentication() const { return _authMode; }

protected:
    ~Transport() override;

    void prepareRequest(Kivo::Net::HTTPRequest& request);
    Kivo::Net::HTTPClientSession& requireSession();
    const Kivo::Net::HTTPClientSession& requireSession() const;

private:
    Transport(const Transport&) = delete;
    Transport& operator=(const Transport&) = delete;

    const std::string& action() const;
    Kivo::Net::HTTPClientSession& session();
    Kivo::Net::HTTPRequest makeRequest() const;
    struct RequestSettings;
    struct SizedRequests;

    SizedRequests& keptRequests();
    // The request for a body sent with its length, ready but for the length.
    Kivo::Net::HTTPRequest& sizedRequest();
    // The request for a chunked body, ready to send.
    Kivo::Net::HTTPRequest& chunkedRequest();
    // Sends the buffered request body with its length in sizedRequest();
    // returns the reply body.
    std::istream& sendBuffered(Kivo::Net::HTTPResponse& response);
    std::istream& send(Kivo::Net::HTTPRequest& request, Kivo::Net::HTTPResponse& response);
    // Ends a compressed request body with its trailer.
    void endCompressedRequest();

    Kivo::Net::HTTPCredentials _credentials;
    Kivo::SharedPtr<Kivo::Net::HTTPClientSession> _pSession;
    // The request held until its length is known; kept for the next one.
    // It outlives the serializer, which may keep a writer for it.
    std::unique_ptr<MessageBuffer> _pRequestBuffer;
    // The chunked request body as the serializer writes it, with its gzip
    // stream; kept for the next request. It outlives the serializer, which
    // points at it.
    struct ChunkedBody;
    std::unique_ptr<ChunkedBody> _pChunkedBody;
    Serializer _serializer;
    Deserializer _deserializer;
    std::string _endPoint;
    Kivo::URI _uri;
    // The path and query of _uri as requests name them.
    std::string _pathEtc;
    bool _keepAlive;
    bool _chunked;
    bool _compression;
    bool _mtom;
    AuthMode _authMode;
    std::string _userAgent;
    std::string _contentType;
    std::unique_ptr<SizedRequests> _pSizedRequests;
};

} // namespace SOAP
} // namespace Drovik
} // namespace Kivo

#endif
