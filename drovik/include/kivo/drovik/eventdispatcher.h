#ifndef KIVO_DROVIK_EVENTDISPATCHER_H
#define KIVO_DROVIK_EVENTDISPATCHER_H

#include "kivo/autoptr.h"
#include "kivo/deadline.h"
#include "kivo/drovik/transport.h"
#include "kivo/exception.h"
#include "kivo/monotonicclock.h"
#include "kivo/mutex.h"
#include "kivo/refcountedobject.h"
#include "kivo/timestamp.h"

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace Kivo
{
namespace Drovik
{

class AttributedObject;
class Serializer;

// Keeps the event subscribers of one remote object for one protocol, each
// with its expiry time and a client transport through which its events
// are sent. Generated dispatchers derive from it and turn each event of
// the service object into one event message per live subscriber. _mutex
// is held for a whole delivery, so the events of one dispatcher go out one
// after the other and subscription changes wait for a delivery to end.
class EventDispatcher : public Kivo::RefCountedObject
{
public:
    // One subscriber.
    class SubscriberInfo : public Kivo::RefCountedObject
    {
    public:
        // expireTime as subscribe takes it.
        SubscriberInfo(const std::string& endPoint, const Kivo::Timestamp& expireTime);

        // Whether the subscription has ended by now, a time of the
        // monotonic clock (MonotonicClock::now()).
        bool expired(Kivo::MonotonicClock::TimeVal now) const { return expiresAt.value() < now; }
        // Ends the subscription at expireTime, as subscribe takes it.
        void expireAt(const Kivo::Timestamp& expireTime);

        // The address the subscriber's transport connects to.
        std::string endPoint;
        // Created on first need.
        Kivo::AutoPtr<Transport> pTransport;
        // When the subscription ends; Deadline::never() for one that never does.
        Kivo::Deadline expiresAt;

    protected:
        ~SubscriberInfo() override;
    };

    explicit EventDispatcher(const std::string& protocol);

    // The protocol through which events are delivered; the broker stores
    // the dispatcher under it.
    const std::string& protocol() const { return _protocol; }

    // Adds the subscriber, or renews it: a known subscriber only gets the
    // new expiry time and keeps its end point and transport. An expiry time
    // is an instant of the wall clock that the caller reckons from now
    // (Timestamp(0): never); the subscription ends as far from now on the
    // monotonic clock, so a later step of the wall clock neither ends it
    // early nor prolongs it. Refused with
    // UnknownTransportException when no transport factory of the protocol
    // is registered: no event could reach the subscriber.
    void subscribe(const std::string& subscriberURI, const std::string& endPoint, Kivo::Timestamp expireTime);
    // Adds the subscriber with a transport the caller has already connected
    // and set up (for example with a first message queued); a known
    // subscriber gets the new transport and expiry time.
    void subscribe(const std::string& subscriberURI, Kivo::AutoPtr<Transport> pTransport,
                   Kivo::Timestamp expireTime);
    // Gives a live subscriber the new expiry time. Returns false, and
    // changes nothing, when the subscriber is unknown; an expired one is
    // dropped and counts as unknown.
    bool renew(const std::string& subscriberURI, Kivo::Timestamp expireTime);
    // NotFoundException "event subscriber" when subscriberURI is unknown.
    void unsubscribe(const std::string& subscriberURI);
    // Drops the expired subscribers, and those whose transport has lost its
    // connection for good, and counts the live ones.
    std::size_t liveSubscribers();
    // As above, but counts only the live subscribers whose transport counts
    // tells apart; one without a transport yet is not counted.
    std::size_t liveSubscribers(const std::function<bool(const Transport&)>& counts);
    // Counts the live subscribers whose URI begins with prefix (the URIs
    // are kept in order, so only those are looked at); expired ones are not
    // counted.
    std::size_t countSubscribers(const std::string& prefix);
    // Drops the first live subscriber whose transport pick chooses; false,
    // and nothing dropped, when pick chooses none.
    bool dropSubscriber(const std::function<bool(const Transport&)>& pick);
    // The subscriber's transport as its attribute table, creating and
    // connecting the transport when it has none.
    AttributedObject& attributes(const std::string& subscriberURI);

protected:
    ~EventDispatcher() override;

    // The subscriber's transport, created and connected on first need. A
    // failure leaves the entry without a transport, so the next event tries
    // again. The caller holds _mutex.
    Transport& transportForSubscriber(const std::string& subscriberURI);

    // Sends one event message to every live subscriber: drops the expired
    // ones, writes the message begin, calls writeArguments, writes the
    // message end and sends it. A subscriber whose delivery fails with a
    // Kivo::Exception is skipped and stays subscribed; the failure is
    // logged ("Drovik.EventDispatcher", warning) with the subscriber and
    // the reason.
    void deliverEvent(const std::string& objectId, const std::string& typeId, const std::string& eventName,
                      const std::function<void(Serializer&)>& writeArguments);

    // Sends one event to a subscriber through its transport.
    using Sender = std::function<void(Transport&)>;

    // Drops the expired subscribers and hands every live one's transport
    // to send: at once, or, when this thread is serving a request, once
    // that request has been answered (DeferredDelivery). Sending happens
    // outside _mutex, so subscriptions need not wait for the network;
    // deliveries of one dispatcher still go out one after the other. A
    // subscriber whose transport cannot be made or whose send fails with a
    // Kivo::Exception misses this event, logged as above, and stays
    // subscribed; any other exception ends the delivery. send must not
    // refer to the dispatcher: a held-back delivery may outlive it.
    void dispatch(Sender send);

    // Logs that the subscriber missed an event, with where its events go
    // and the reason ("Drovik.EventDispatcher", warning), as the deliveries
    // above do: a dispatcher that sends by itself calls it for a subscriber
    // it skips. The caller holds _mutex.
    void logFailedDelivery(const std::string& subscriberURI, const Kivo::Exception& exc) const;

    // Erases the subscribers expired at now (monotonic, see
    // SubscriberInfo::expired) and those whose transport is no longer
    // connected (a transport may give up a subscriber it cannot reach). The
    // caller holds _mutex.
    void dropExpired(Kivo::MonotonicClock::TimeVal now);

    using SubscriberMap = std::map<std::string, Kivo::AutoPtr<SubscriberInfo>>;

    SubscriberMap _subscribers;
    Kivo::FastMutex _mutex;

private:
    // Drops the expired subscribers and visits the others with their name,
    // entry and transport; a subscriber whose transport cannot be made, or
    // whose visit fails with a Kivo::Exception, is logged and skipped. The
    // caller holds _mutex.
    void forEachLiveSubscriber(
        const std::function<void(const std::string&, const SubscriberInfo&, Transport&)>& visit);

    const std::string _protocol;
    // Serialises the deliveries of dispatch(); shared with held-back ones.
    std::shared_ptr<Kivo::FastMutex> _pSending;
};

} // namespace Drovik
} // namespace Kivo

#endif
