#ifndef KIVO_UPNP_GENA_TRANSPORT_H
#define KIVO_UPNP_GENA_TRANSPORT_H

#include "kivo/deadline.h"
#include "kivo/drovik/transport.h"
#include "kivo/sharedptr.h"
#include "kivo/timespan.h"
#include "kivo/upnp/gena/deserializer.h"
#include "kivo/upnp/gena/serializer.h"
#include "kivo/uri.h"

#include <atomic>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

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

class NotificationDelivery;
class NotificationOutbox;

// Sends an event dispatcher's events to one subscriber as NOTIFY requests
// to its callback URL. The subscriber's SID is the transport's attribute
// "SID"; every notification carries the next sequence number, starting at
// 1 and wrapping from 4294967295 to 1. Only http callback URLs are served.
//
// The transports of the TransportFactory queue their one-way messages
// (beginMessage/sendMessage, what an event dispatcher uses) and deliver
// them in order on the factory's delivery threads: firing an event never
// waits for a subscriber, so an action that fires one is answered first. A
// transport made with the plain constructor sends each message at once.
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
    // Queues one-way messages for pDelivery's threads, with its time-outs.
    explicit Transport(std::shared_ptr<NotificationDelivery> pDelivery);

    const std::string& endPoint() const override;
    // endPoint must be an absolute http URL; anything else throws
    // InvalidArgumentException and leaves the transport unconnected.
    void connect(const std::string& endPoint) override;
    // Connects to the first of the subscriber's callback URLs (its end
    // point); a queued transport tries each notification at the others in
    // order while one does not take it. The same rules for each URL.
    void connect(const std::vector<std::string>& callbacks);
    void disconnect() override;
    // False once disconnected, once the subscription has expired, and once
    // the subscriber has been given up after its notifications kept
    // failing: the event dispatcher then drops it.
    bool connected() const override;
    // The subscription ends seconds from now (0: never), measured on the
    // monotonic clock, so that a step of the wall clock neither ends it
    // early nor keeps it. Callable on the event dispatcher's constant view
    // of its transports, which is how a renewal reaches it.
    void expireAfter(int seconds) const;
    // Whether the last notification queued for the subscriber could not be
    // delivered (it is being tried again, or the subscriber given up).
    // Always false for a transport that does not queue.
    bool deliveryFailing() const;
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

    // Sends a new subscriber the current state as the initial event (SEQ 0):
    // queued ahead of every later event, or sent at once by a transport
    // that does not queue. An empty state sends nothing.
    void sendInitialEvent(const std::vector<std::pair<std::string, std::string>>& state);
    // While held, queued messages wait (for example until the subscription
    // has been answered); release lets them go. No effect unless queued.
    void holdNotifications();
    void releaseNotifications();
    // Whether one-way messages are queued rather than sent at once.
    bool isQueued() const;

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
    std::shared_ptr<NotificationDelivery> _pDelivery;
    std::shared_ptr<NotificationOutbox> _pOutbox;
    // The message being written while queued, and its sequence number.
    std::shared_ptr<std::ostringstream> _pMessage;
    Kivo::UInt32 _messageSequence;
    // When the subscription ends.
    mutable std::atomic<Kivo::Deadline> _expiry;
};

} // namespace GENA
} // namespace UPnP
} // namespace Kivo

#endif
