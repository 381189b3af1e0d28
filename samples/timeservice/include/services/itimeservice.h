#ifndef SERVICES_ITIMESERVICE_H
#define SERVICES_ITIMESERVICE_H

#include "kivo/autoptr.h"
#include "kivo/basicevent.h"
#include "kivo/datetime.h"
#include "kivo/drovik/listener.h"
#include "kivo/refcountedobject.h"

#include <string>

namespace Services
{

// The time service as the server's remote object and the client's proxy
// both offer it: the server's current time, wake-up calls at a given time,
// and the wake-up event that brings a call's message back.
class ITimeService : public virtual Kivo::RefCountedObject
{
public:
    using Ptr = Kivo::AutoPtr<ITimeService>;

    ITimeService();

    // The server's current time, in UTC.
    virtual Kivo::DateTime currentTime() const = 0;
    // Switches the delivery of wakeUp through the listener on or off.
    virtual void drovik__enableEvents(Kivo::AutoPtr<Kivo::Drovik::Listener> pListener, bool enable) = 0;
    // Asks the server to fire wakeUp with message at time; returns once the
    // server has taken the call.
    virtual void wakeMeUp(const Kivo::DateTime& time, const std::string& message) = 0;

    // "TimeService".
    static const std::string& drovik__typeId();

    // Fired with the message of a wake-up call that has come due.
    Kivo::BasicEvent<const std::string> wakeUp;

protected:
    ~ITimeService() override;
};

} // namespace Services

#endif
