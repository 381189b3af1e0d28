#ifndef KIVO_UPNP_GENA_TRANSPORT_H
#define KIVO_UPNP_GENA_TRANSPORT_H

#include "kivo/drovik/transport.h"
#include "kivo/sharedptr.h"
#include "kivo/timespan.h"
#include "kivo/upnp/gena/deserializer.h"
#include "kivo/upnp/gena/serializer.h"
#include "kivo/uri.h"

#include <string>

namespace Kivo
{
namespace Net
{
class HTTPClientSession;
}

namespace UPnP
{
namespace GENA
{

// Sends an event dispatcher's events to one subscriber as NOTIFY requests
// to its callback URL. The subscriber's SID is the transport's attribute
// "SID"; every notification carries the next sequence number, starting at
// 1 and wrapping from 4294967295 to 1. Only http callback URLs are served.
class Transport : public Kivo::Drovik::Transport
{
public:
    static const std::string PROTOCOL;
    static const std::string NOTIFY;
    static const std::string HDR_NT;
    static const std::string HDR_NTS;
    static const std::string HDR_SID;
    static const std::string HDR_SEQ;
    static const std::string CONTENT_TYPE;
    static const std::string UPNP_EVENT;
    static const std::string UPNP_PROPCHANGE;

    Transport(const Kivo::Timespan& timeout, bool keepAlive, const Kivo::Timespan& keepAliveTimeout);

    const std::string& endPoint() const override;
    // endPoint must be an absolute http URL; anything else throws
    // InvalidArgumentException and leaves the transport unconnected.
    void connect(const std::string& endPoint) override;
    void disconnect() override;
    bool connected() const override;
    Kivo::Drovik::Serializer& beginMessage(const std::string& oid, const std::string& tid,
                                           const std::string& messageName,
                                           Kivo::Drovik::SerializerBase::MessageType messageType) override;
    // Reads and discards the answer, whatever its status.
    void sendMessage(const std::string& oid, const std::string& tid, const std::string& messageName,
                     Kivo::Drovik::SerializerBase::MessageType messageType) override;
    // Starts a NOTIFY carrying one event (MESSAGE_EVENT only).
    Kivo::Drovik::Serializer& beginRequest(const std::string& oid, const std::string& tid,
                                           const std::string& messageName,
                                           Kivo::Drovik::SerializerBase::MessageType messageType) override;
    // A status other than 200 throws TransportException "HTTP Error".
    Kivo::Drovik::Deserializer& sendRequest(const std::string& oid, const std::string& tid,
                                            const std::string& messageName,
                                            Kivo::Drovik::SerializerBase::MessageType messageType) override;
    void endRequest() override;

protected:
    ~Transport() override;

private:
    Kivo::Net::HTTPClientSession& session();

    Kivo::UInt32 _sequence;
    Kivo::SharedPtr<Kivo::Net::HTTPClientSession> _pSession;
    Serializer _serializer;
    Deserializer _deserializer;
    std::string _endPoint;
    Kivo::URI _uri;
    Kivo::Timespan _timeout;
    bool _keepAlive;
    Kivo::Timespan _keepAliveTimeout;
};

} // namespace GENA
} // namespace UPnP
} // namespace Kivo

#endif
