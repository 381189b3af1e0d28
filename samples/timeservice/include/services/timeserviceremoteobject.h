#ifndef SERVICES_TIMESERVICEREMOTEOBJECT_H
#define SERVICES_TIMESERVICEREMOTEOBJECT_H

#include "kivo/drovik/remoteobject.h"
#include "kivo/sharedptr.h"
#include "services/itimeservice.h"
#include "services/timeservice.h"

namespace Services
{

// The server side of the time service for the object request broker:
// forwards each call to the time service object it shares, and re-fires
// the service object's wakeUp as its own, with itself as sender.
class TimeServiceRemoteObject : public ITimeService, public Kivo::Drovik::RemoteObject
{
public:
    using Ptr = Kivo::AutoPtr<TimeServiceRemoteObject>;

    // Kivo::NullPointerException for an empty service object.
    TimeServiceRemoteObject(const std::string& objectId, Kivo::SharedPtr<TimeService> pServiceObject);

    Kivo::DateTime currentTime() const override;
    // Does nothing: a served object's events are switched on through
    // TimeServiceServerHelper::enableEvents.
    void drovik__enableEvents(Kivo::AutoPtr<Kivo::Drovik::Listener> pListener, bool enable) override;
    void wakeMeUp(const Kivo::DateTime& time, const std::string& message) override;
    const std::string& drovik__typeId() const override;

protected:
    ~TimeServiceRemoteObject() override;

    void event__wakeUp(const std::string& data);

private:
    Kivo::SharedPtr<TimeService> _pServiceObject;
};

} // namespace Services

#endif
