/*
 * Keeps a table of event subscribers by URI and sends them events over transports of one protocol.
 * Deadlines are kept on the monotonic clock, so a later change of the wall clock does not shift
 * them. _mutex guards the table; both ways of sending first drop expired and disconnected entries.
 * deliverEvent() sends with _mutex held, while dispatch() collects its targets under it and sends
 * through DeferredDelivery under a second mutex. A failed delivery is logged and leaves the
 * subscription in place.
 */
#include "kivo/drovik/eventdispatcher.h"
#include "kivo/drovik/peertext.h"

#include "kivo/drovik/deferreddelivery.h"
#include "kivo/drovik/drovikexception.h"
#include "kivo/drovik/serializer.h"
#include "kivo/drovik/transportfactorymanager.h"
#include "kivo/exception.h"
#include "kivo/logger.h"

#include <limits>
#include <vector>

namespace Kivo
{
namespace Drovik
{

namespace
{

// A subscriber that misses an event stays subscribed, so the failure is
// said where someone can see it: the subscriber, where its events go when
// that is another name, and the reason.
void logMissedEvent(const std::string& subscriber, const std::string& endPoint, const Kivo::Exception& exc)
{
    Logger& logger = Logger::get("Drovik.EventDispatcher");
    if (!logger.warning())
        return;
    // The names and a fault's text may come from the subscriber.
    std::string text = "Cannot deliver an event to subscriber " + peerTextForLog(subscriber);
    if (!endPoint.empty() && endPoint != subscriber)
        text += " at " + peerTextForLog(endPoint);
    logger.warning(text + ": " + peerTextForLog(exc.displayText()));
}

// The deadline as far from now as expireTime is from the wall clock's now,
// saturating at the ends of time.
Deadline monotonicExpiry(const Timestamp& expireTime)
{
    // A zero timestamp means a subscription that does not expire.
    if (expireTime == Timestamp(0))
        return Deadline::never();
    const MonotonicClock::TimeVal now = MonotonicClock::now();
    Timestamp::TimeDiff ahead = 0;
    MonotonicClock::TimeVal expiry = 0;
    // With the monotonic clock at 5,000,000 and expireTime two seconds ahead of the wall clock,
    // ahead is 2,000,000 and the deadline 7,000,000. On overflow the sign of expireTime decides:
    // far in the past gives the earliest deadline, far in the future none.
    if (__builtin_sub_overflow(expireTime.epochMicroseconds(), Timestamp().epochMicroseconds(), &ahead) ||
        __builtin_add_overflow(now, ahead, &expiry))
        return expireTime.epochMicroseconds() < 0
                   ? Deadline::at(std::numeric_limits<MonotonicClock::TimeVal>::min())
                   : Deadline::never();
    return Deadline::at(expiry);
}

} // namespace

EventDispatcher::SubscriberInfo::SubscriberInfo(const std::string& endPoint, const Timestamp& expireTime)
    : endPoint(endPoint), expiresAt(monotonicExpiry(expireTime))
{
}

void EventDispatcher::SubscriberInfo::expireAt(const Timestamp& expireTime)
{
    expiresAt = monotonicExpiry(expireTime);
}

EventDispatcher::SubscriberInfo::~SubscriberInfo() = default;

EventDispatcher::EventDispatcher(const std::string& protocol)
    : _protocol(protocol), _pSending(std::make_shared<FastMutex>())
{
}

EventDispatcher::~EventDispatcher() = default;

void EventDispatcher::subscribe(const std::string& subscriberURI, const std::string& endPoint,
                                Timestamp expireTime)
{
    // Events are sent through a transport of the protocol made on first
    // need: without a factory for it, every one of them would be lost, so
    // the subscription is refused now, with the reason.
    if (!TransportFactoryManager::instance().hasFactory(_protocol))
        throw UnknownTransportException(
            _protocol, "no transport factory is registered to deliver events to " + subscriberURI);
    FastMutex::ScopedLock lock(_mutex);
    auto it = _subscribers.find(subscriberURI);
    // A known subscriber only gets a new deadline; its end point and transport stay as they are.
    if (it == _subscribers.end())
        _subscribers.insert(std::make_pair(subscriberURI, new SubscriberInfo(endPoint, expireTime)));
    else
        it->second->expireAt(expireTime);
}

// Replaces an entry of the same name as a whole, transport included, and needs no factory because
// the transport is given. pTransport must not be null, as its end point is read at once.
void EventDispatcher::subscribe(const std::string& subscriberURI, AutoPtr<Transport> pTransport,
                                Timestamp expireTime)
{
    AutoPtr<SubscriberInfo> pInfo = new SubscriberInfo(pTransport->endPoint(), expireTime);
    pInfo->pTransport = pTransport;
    FastMutex::ScopedLock lock(_mutex);
    _subscribers[subscriberURI] = pInfo;
}

// Does not revive a subscription whose deadline has passed, even when no sweep has removed it yet:
// it is erased here and reported as false, just like an unknown one.
bool EventDispatcher::renew(const std::string& subscriberURI, Timestamp expireTime)
{
    FastMutex::ScopedLock lock(_mutex);
    auto it = _subscribers.find(subscriberURI);
    if (it == _subscribers.end())
        return false;
    if (it->second->expired(MonotonicClock::now()))
    {
        _subscribers.erase(it);
        return false;
    }
    it->second->expireAt(expireTime);
    return true;
}

void EventDispatcher::unsubscribe(const std::string& subscriberURI)
{
    FastMutex::ScopedLock lock(_mutex);
    auto it = _subscribers.find(subscriberURI);
    if (it == _subscribers.end())
        throw NotFoundException("event subscriber", subscriberURI);
    _subscribers.erase(it);
}

// The result refers to the subscriber's own transport, so it is valid only while something still
// holds a reference to that transport.
AttributedObject& EventDispatcher::attributes(const std::string& subscriberURI)
{
    FastMutex::ScopedLock lock(_mutex);
    return transportForSubscriber(subscriberURI);
}

// Needs _mutex held, since it reads the table and may fill in pTransport. The transport is created
// on first use and kept for later events; if creation throws, pTransport stays empty and the next
// call tries again.
Transport& EventDispatcher::transportForSubscriber(const std::string& subscriberURI)
{
    auto it = _subscribers.find(subscriberURI);
    if (it == _subscribers.end())
        throw NotFoundException("event subscriber", subscriberURI);
    SubscriberInfo& info = *it->second;
    if (!info.pTransport)
        info.pTransport = TransportFactoryManager::instance().createTransport(_protocol, info.endPoint);
    return *info.pTransport;
}

// Reads the table without locking, so the caller must hold _mutex. A subscriber no longer in the
// table is logged without an end point.
void EventDispatcher::logFailedDelivery(const std::string& subscriberURI, const Kivo::Exception& exc) const
{
    auto it = _subscribers.find(subscriberURI);
    logMissedEvent(subscriberURI, it == _subscribers.end() ? std::string() : it->second->endPoint, exc);
}

std::size_t EventDispatcher::liveSubscribers()
{
    FastMutex::ScopedLock lock(_mutex);
    dropExpired(MonotonicClock::now());
    return _subscribers.size();
}

// Entries whose transport has not been created yet are not counted, as there is nothing to show to
// counts. The callback runs with _mutex held and must not call methods that lock it.
std::size_t EventDispatcher::liveSubscribers(const std::function<bool(const Transport&)>& counts)
{
    FastMutex::ScopedLock lock(_mutex);
    dropExpired(MonotonicClock::now());
    std::size_t count = 0;
    for (const auto& entry : _subscribers)
    {
        if (entry.second->pTransport && counts(*entry.second->pTransport))
            ++count;
    }
    return count;
}

// The keys are sorted, so those sharing a prefix are adjacent: with prefix "ab" and keys "aa",
// "ab1", "ab2" and "b", the walk starts at "ab1" and stops at "b". Expired entries are passed over
// but not erased.
std::size_t EventDispatcher::countSubscribers(const std::string& prefix)
{
    FastMutex::ScopedLock lock(_mutex);
    const MonotonicClock::TimeVal now = MonotonicClock::now();
    std::size_t count = 0;
    for (auto it = _subscribers.lower_bound(prefix);
         it != _subscribers.end() && it->first.compare(0, prefix.size(), prefix) == 0; ++it)
    {
        if (!it->second->expired(now))
            ++count;
    }
    return count;
}

// Removes at most one subscriber per call, the first in key order that pick accepts; false means
// that none matched.
bool EventDispatcher::dropSubscriber(const std::function<bool(const Transport&)>& pick)
{
    FastMutex::ScopedLock lock(_mutex);
    dropExpired(MonotonicClock::now());
    for (auto it = _subscribers.begin(); it != _subscribers.end(); ++it)
    {
        if (it->second->pTransport && pick(*it->second->pTransport))
        {
            _subscribers.erase(it);
            return true;
        }
    }
    return false;
}

// Needs _mutex held. An entry without a transport is judged by its deadline alone, since it has no
// connection to have lost.
void EventDispatcher::dropExpired(MonotonicClock::TimeVal now)
{
    for (auto it = _subscribers.begin(); it != _subscribers.end();)
    {
        const AutoPtr<Transport>& pTransport = it->second->pTransport;
        if (it->second->expired(now) || (pTransport && !pTransport->connected()))
            it = _subscribers.erase(it);
        else
            ++it;
    }
}

// Needs _mutex held. Creating the transport is inside the try as well, so a failure there also
// costs only that one subscriber its event. Exceptions not derived from Kivo::Exception end the
// walk and reach the caller.
void EventDispatcher::forEachLiveSubscriber(
    const std::function<void(const std::string&, const SubscriberInfo&, Transport&)>& visit)
{
    dropExpired(MonotonicClock::now());
    for (auto it = _subscribers.begin(); it != _subscribers.end(); ++it)
    {
        try
        {
            visit(it->first, *it->second, transportForSubscriber(it->first));
        }
        catch (Kivo::Exception& exc)
        {
            // One unreachable subscriber must not keep the others from
            // their events; it stays until it expires or unsubscribes.
            logMissedEvent(it->first, it->second->endPoint, exc);
        }
    }
}

void EventDispatcher::deliverEvent(const std::string& objectId, const std::string& typeId,
                                   const std::string& eventName,
                                   const std::function<void(Serializer&)>& writeArguments)
{
    FastMutex::ScopedLock lock(_mutex);
    forEachLiveSubscriber(
        [&](const std::string&, const SubscriberInfo&, Transport& transport)
        {
            Serializer& ser =
                transport.beginMessage(objectId, typeId, eventName, SerializerBase::MESSAGE_EVENT);
            ser.serializeMessageBegin(eventName, SerializerBase::MESSAGE_EVENT);
            // Runs once per subscriber, because each transport supplies its own serializer; it
            // must write the same arguments every time.
            writeArguments(ser);
            ser.serializeMessageEnd(eventName, SerializerBase::MESSAGE_EVENT);
            transport.sendMessage(objectId, typeId, eventName, SerializerBase::MESSAGE_EVENT);
        });
}

void EventDispatcher::dispatch(Sender send)
{
    // Each live subscriber's name, end point and transport.
    struct Target
    {
        std::string subscriber;
        std::string endPoint;
        AutoPtr<Transport> pTransport;
    };
    std::vector<Target> targets;
    {
        FastMutex::ScopedLock lock(_mutex);
        forEachLiveSubscriber(
            [&targets](const std::string& subscriber, const SubscriberInfo& info, Transport& transport) {
                // The additional reference keeps the transport alive until the delivery has run,
                // even if the subscriber is removed meanwhile.
                targets.push_back(Target{subscriber, info.endPoint, AutoPtr<Transport>(&transport, true)});
            });
    }
    if (targets.empty())
        return;
    // The delivery may run later on another thread, when this dispatcher may be gone, so it
    // captures copies and a share of the mutex but not this.
    std::shared_ptr<FastMutex> pSending(_pSending);
    DeferredDelivery::run(
        [pSending, targets, send]() mutable
        {
            // One event goes to all its targets before the next delivery starts, so sends from
            // several threads do not mix on a transport.
            FastMutex::ScopedLock lock(*pSending);
            for (auto& target : targets)
            {
                try
                {
                    send(*target.pTransport.get());
                }
                catch (Kivo::Exception& exc)
                {
                    // As above: the others still get the event.
                    logMissedEvent(target.subscriber, target.endPoint, exc);
                }
            }
        });
}

} // namespace Drovik
} // namespace Kivo
