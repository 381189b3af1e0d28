/*
 * Connects "wakeUp" events to a proxy through one method handler, held in two places: in the
 * base's table under the event's name, and here, so that detach can reach it and cut the proxy
 * off.
 */
#include "services/timeserviceeventsubscriber.h"

#include "services/itimeservice.h"
#include "services/timeserviceevent__wakeupmethodhandler.h"

namespace Services
{

TimeServiceEventSubscriber::TimeServiceEventSubscriber(const std::string& uri, TimeServiceProxy* pProxy)
    : Kivo::Drovik::EventSubscriber(uri), _pWakeUpHandler(new TimeServiceEvent__wakeUpMethodHandler(pProxy))
{
    addMethodHandler("wakeUp", _pWakeUpHandler);
}

TimeServiceEventSubscriber::~TimeServiceEventSubscriber() = default;

const std::string& TimeServiceEventSubscriber::drovik__typeId() const
{
    return ITimeService::drovik__typeId();
}

void TimeServiceEventSubscriber::detach()
{
    _pWakeUpHandler->detach();
}

} // namespace Services
