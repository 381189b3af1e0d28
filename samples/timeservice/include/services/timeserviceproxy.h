#ifndef SERVICES_TIMESERVICEPROXY_H
#define SERVICES_TIMESERVICEPROXY_H

#include "kivo/drovik/eventlistener.h"
#include "kivo/drovik/proxy.h"
#include "services/itimeservice.h"

#include <functional>

namespace Services
{

class TimeServiceEventSubscriber;

// The client side of the time service: each call is one request on the
// proxy's transport, answered by the server's reply (a fault is thrown as
// the exception it carries). Calls on one proxy come from one thread at a
// time: a call entered while another thread's is in progress throws
// DrovikException.
// drovik__enableEvents subscribes an event subscriber that fires the
// proxy's wakeUp, on the listener's thread, for every wake-up call the
// server sends.
class TimeServiceProxy : public ITimeService, public Kivo::Drovik::Proxy
{
public:
    using Ptr = Kivo::AutoPtr<TimeServiceProxy>;

    explicit TimeServiceProxy(const std::string& objectId);

    Kivo::DateTime currentTime() const override;
    // Switching on needs an event listener (DrovikException "Listener is
    // not an EventListener"); switching off needs the same one
    // (DrovikException "EventListener mismatch"). Switching on when on, or
    // off when off, does nothing. A failed switch-on leaves events off; a
    // switch-off leaves them off even when the listener fails.
    void drovik__enableEvents(Kivo::AutoPtr<Kivo::Drovik::Listener> pListener, bool enable) override;
    void wakeMeUp(const Kivo::DateTime& time, const std::string& message) override;
    const std::string& drovik__typeId() const override;

protected:
    // Unsubscribes when events are on; never throws.
    ~TimeServiceProxy() override;

private:
    // One two-way call: the request name with the values writeArguments
    // writes, then the reply replyName with the values readResults reads.
    // The transport's request is ended on every way out.
    void drovik__call(const std::string& name, const std::string& replyName,
                      const std::function<void(Kivo::Drovik::Serializer&)>& writeArguments,
                      const std::function<void(Kivo::Drovik::Deserializer&)>& readResults) const;
    // Cuts the subscriber off from this proxy and drops it.
    void dropEventSubscriber();

    Kivo::AutoPtr<Kivo::Drovik::EventListener> _pEventListener;
    Kivo::AutoPtr<TimeServiceEventSubscriber> _pEventSubscriber;
};

} // namespace Services

#endif
