#ifndef SERVICES_TIMESERVICEEVENTSUBSCRIBER_H
#define SERVICES_TIMESERVICEEVENTSUBSCRIBER_H

#include "kivo/drovik/eventsubscriber.h"

#include <string>

namespace Services
{

class TimeServiceEvent__wakeUpMethodHandler;
class TimeServiceProxy;

// Receives the "wakeUp" events of the time service object at uri and
// fires them on the proxy.
class TimeServiceEventSubscriber : public Kivo::Drovik::EventSubscriber
{
public:
    TimeServiceEventSubscriber(const std::string& uri, TimeServiceProxy* pProxy);

    virtual const std::string& drovik__typeId() const;

    // Later events fire nothing; returns once no event fires on the proxy.
    void detach();

protected:
    ~TimeServiceEventSubscriber() override;

private:
    // Also held by the base's handler table.
    Kivo::AutoPtr<TimeServiceEvent__wakeUpMethodHandler> _pWakeUpHandler;
};

} // namespace Services

#endif
