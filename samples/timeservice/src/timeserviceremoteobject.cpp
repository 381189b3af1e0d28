/*
 * Forwards calls to a shared service object and passes that object's wakeUp on as its own. The
 * constructor hooks the relay and the destructor unhooks it, because the service object is shared
 * and may outlive this one.
 */
#include "services/timeserviceremoteobject.h"

#include "kivo/delegate.h"

namespace Services
{

namespace
{

using WakeUpRelay = Kivo::Delegate<TimeServiceRemoteObject, const std::string, false>;

} // namespace

TimeServiceRemoteObject::TimeServiceRemoteObject(const std::string& objectId,
                                                 Kivo::SharedPtr<TimeService> pServiceObject)
    : Kivo::Drovik::RemoteObject(objectId), _pServiceObject(pServiceObject)
{
    // An empty service object throws here, at the dereference, before anything is hooked.
    _pServiceObject->wakeUp += WakeUpRelay(this, &TimeServiceRemoteObject::event__wakeUp);
}

TimeServiceRemoteObject::~TimeServiceRemoteObject()
{
    _pServiceObject->wakeUp -= WakeUpRelay(this, &TimeServiceRemoteObject::event__wakeUp);
}

Kivo::DateTime TimeServiceRemoteObject::currentTime() const
{
    return _pServiceObject->currentTime();
}

void TimeServiceRemoteObject::drovik__enableEvents(Kivo::AutoPtr<Kivo::Drovik::Listener>, bool) {}

void TimeServiceRemoteObject::wakeMeUp(const Kivo::DateTime& time, const std::string& message)
{
    _pServiceObject->wakeMeUp(time, message);
}

const std::string& TimeServiceRemoteObject::drovik__typeId() const
{
    return ITimeService::drovik__typeId();
}

void TimeServiceRemoteObject::event__wakeUp(const std::string& data)
{
    // The sender must not be null: the event dispatcher ignores firings without one.
    wakeUp(this, data);
}

} // namespace Services
