#include "kivo/drovik/eventdispatcher.h"

#include "kivo/drovik/deferreddelivery.h"
#include "kivo/drovik/serializer.h"
#include "kivo/drovik/transportfactorymanager.h"
#include "kivo/exception.h"

#include <vector>

namespace Kivo
{
namespace Drovik
{

EventDispatcher::SubscriberInfo::SubscriberInfo(const std::string& endPoint, const Timestamp& expireTime)
    : endPoint(endPoint), expireTime(expireTime)
{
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
    FastMutex::ScopedLock lock(_mutex);
    auto it = _subscribers.find(subscriberURI);
    if (it == _subscribers.end())
        _subscribers.insert(std::make_pair(subscriberURI, new SubscriberInfo(endPoint, expireTime)));
    else
        it->second->expireTime = expireTime;
}

void EventDispatcher::subscribe(const std::string& subscriberURI, AutoPtr<Transport> pTransport,
                                Timestamp expireTime)
{
    AutoPtr<SubscriberInfo> pInfo = new SubscriberInfo(pTransport->endPoint(), expireTime);
    pInfo->pTransport = pTransport;
    FastMutex::ScopedLock lock(_mutex);
    _subscribers[subscriberURI] = pInfo;
}

bool EventDispatcher::renew(const std::string& subscriberURI, Timestamp expireTime)
{
    FastMutex::ScopedLock lock(_mutex);
    auto it = _subscribers.find(subscriberURI);
    if (it == _subscribers.end())
        return false;
    const Timestamp& current = it->second->expireTime;
    if (current != Timestamp(0) && current < Timestamp())
    {
        _subscribers.erase(it);
        return false;
    }
    it->second->expireTime = expireTime;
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

AttributedObject& EventDispatcher::attributes(const std::string& subscriberURI)
{
    FastMutex::ScopedLock lock(_mutex);
    return transportForSubscriber(subscriberURI);
}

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

std::size_t EventDispatcher::liveSubscribers()
{
    FastMutex::ScopedLock lock(_mutex);
    dropExpired(Timestamp());
    return _subscribers.size();
}

std::size_t EventDispatcher::liveSubscribers(const std::function<bool(const Transport&)>& counts)
{
    FastMutex::ScopedLock lock(_mutex);
    dropExpired(Timestamp());
    std::size_t count = 0;
    for (const auto& entry : _subscribers)
    {
        if (entry.second->pTransport && counts(*entry.second->pTransport))
            ++count;
    }
    return count;
}

bool EventDispatcher::dropSubscriber(const std::function<bool(const Transport&)>& pick)
{
    FastMutex::ScopedLock lock(_mutex);
    dropExpired(Timestamp());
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

void EventDispatcher::dropExpired(const Timestamp& now)
{
    for (auto it = _subscribers.begin(); it != _subscribers.end();)
    {
        const Timestamp& expireTime = it->second->expireTime;
        const AutoPtr<Transport>& pTransport = it->second->pTransport;
        if ((expireTime != Timestamp(0) && expireTime < now) || (pTransport && !pTransport->connected()))
            it = _subscribers.erase(it);
        else
            ++it;
    }
}

void EventDispatcher::forEachLiveSubscriber(const std::function<void(Transport&)>& visit)
{
    dropExpired(Timestamp());
    for (auto it = _subscribers.begin(); it != _subscribers.end(); ++it)
    {
        try
        {
            visit(transportForSubscriber(it->first));
        }
        catch (Kivo::Exception&)
        {
            // One unreachable subscriber must not keep the others from
            // their events; it stays until it expires or unsubscribes.
        }
    }
}

void EventDispatcher::deliverEvent(const std::string& objectId, const std::string& typeId,
                                   const std::string& eventName,
                                   const std::function<void(Serializer&)>& writeArguments)
{
    FastMutex::ScopedLock lock(_mutex);
    forEachLiveSubscriber(
        [&](Transport& transport)
        {
            Serializer& ser =
                transport.beginMessage(objectId, typeId, eventName, SerializerBase::MESSAGE_EVENT);
            ser.serializeMessageBegin(eventName, SerializerBase::MESSAGE_EVENT);
            writeArguments(ser);
            ser.serializeMessageEnd(eventName, SerializerBase::MESSAGE_EVENT);
            transport.sendMessage(objectId, typeId, eventName, SerializerBase::MESSAGE_EVENT);
        });
}

void EventDispatcher::dispatch(Sender send)
{
    std::vector<AutoPtr<Transport>> targets;
    {
        FastMutex::ScopedLock lock(_mutex);
        forEachLiveSubscriber([&targets](Transport& transport)
                              { targets.push_back(AutoPtr<Transport>(&transport, true)); });
    }
    if (targets.empty())
        return;
    std::shared_ptr<FastMutex> pSending(_pSending);
    DeferredDelivery::run(
        [pSending, targets, send]() mutable
        {
            FastMutex::ScopedLock lock(*pSending);
            for (auto& pTransport : targets)
            {
                try
                {
                    send(*pTransport.get());
                }
                catch (Kivo::Exception&)
                {
                    // As above: the others still get the event.
                }
            }
        });
}

} // namespace Drovik
} // namespace Kivo
