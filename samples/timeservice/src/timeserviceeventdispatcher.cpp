/*
 * Relays the remote object's wakeUp to remote subscribers as event messages. The constructor hooks
 * a delegate and the destructor unhooks it; in between, each firing walks the subscriber table
 * under the mutex and sends to one subscriber after another. A slow send therefore holds up the
 * rest of the round and whoever waits for that mutex.
 */
#include "services/timeserviceeventdispatcher.h"

#include "kivo/delegate.h"
#include "kivo/drovik/drovikexception.h"
#include "kivo/drovik/serializer.h"
#include "kivo/drovik/staticinitguard.h"
#include "kivo/drovik/typeserializer.h"
#include "kivo/monotonicclock.h"
#include "services/timeserviceremoteobject.h"

namespace Services
{

using Kivo::Drovik::SerializerBase;

namespace
{

using WakeUpHandler = Kivo::Delegate<TimeServiceEventDispatcher, const std::string, true>;

} // namespace

TimeServiceEventDispatcher::TimeServiceEventDispatcher(TimeServiceRemoteObject* pRemoteObject,
                                                       const std::string& protocol)
    : Kivo::Drovik::EventDispatcher(protocol), _pRemoteObject(pRemoteObject)
{
    _pRemoteObject->wakeUp += WakeUpHandler(this, &TimeServiceEventDispatcher::event__wakeUp);
}

TimeServiceEventDispatcher::~TimeServiceEventDispatcher()
{
    // Built from the same object and method as in the constructor, so that it matches the delegate
    // added there.
    _pRemoteObject->wakeUp -= WakeUpHandler(this, &TimeServiceEventDispatcher::event__wakeUp);
}

const std::string& TimeServiceEventDispatcher::drovik__typeId() const
{
    return ITimeService::drovik__typeId();
}

void TimeServiceEventDispatcher::event__wakeUp(const void* pSender, const std::string& data)
{
    if (!pSender)
        return;
    // Taken once, so the whole round is measured against the same moment, however long the sends
    // take.
    const Kivo::MonotonicClock::TimeVal now = Kivo::MonotonicClock::now();
    Kivo::FastMutex::ScopedLock lock(_mutex);
    auto it = _subscribers.begin();
    while (it != _subscribers.end())
    {
        if (it->second->expired(now))
        {
            // erase returns the entry after the dropped one, so the loop must skip the increment
            // below; otherwise that next subscriber would be passed over.
            it = _subscribers.erase(it);
            continue;
        }
        try
        {
            event__wakeUpImpl(it->first, data);
        }
        catch (Kivo::Drovik::RemoteException&)
        {
            // Subscribers after this one in the table get no message for this firing; the lock is
            // released as the exception leaves.
            throw;
        }
        catch (Kivo::Exception& exc)
        {
            // An unreachable subscriber must not keep the others from their
            // calls; it stays until it expires or unsubscribes.
            logFailedDelivery(it->first, exc);
        }
        ++it;
    }
}

void TimeServiceEventDispatcher::event__wakeUpImpl(const std::string& subscriberURI, const std::string& data)
{
    Kivo::Drovik::StaticInitGuard DROVIK__NAMES__GUARD;
    static const std::string DROVIK__NAMES[] = {"wakeUp", "subscriberURI", "value"};
    DROVIK__NAMES__GUARD.release();
    // The subscriber's URI only picks the transport. The object and type ids sent with the message
    // are those of the remote object that fired, not of the subscriber.
    Kivo::Drovik::Transport& transport = transportForSubscriber(subscriberURI);
    const std::string& objectId = _pRemoteObject->drovik__objectId();
    const std::string& typeId = _pRemoteObject->drovik__typeId();
    Kivo::Drovik::Serializer& serializer =
        transport.beginMessage(objectId, typeId, DROVIK__NAMES[0], SerializerBase::MESSAGE_EVENT);
    serializer.serializeMessageBegin(DROVIK__NAMES[0], SerializerBase::MESSAGE_EVENT);
    Kivo::Drovik::TypeSerializer<std::string>::serialize(DROVIK__NAMES[2], data, serializer);
    serializer.serializeMessageEnd(DROVIK__NAMES[0], SerializerBase::MESSAGE_EVENT);
    transport.sendMessage(objectId, typeId, DROVIK__NAMES[0], SerializerBase::MESSAGE_EVENT);
}

} // namespace Services
