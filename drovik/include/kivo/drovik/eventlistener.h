#ifndef KIVO_DROVIK_EVENTLISTENER_H
#define KIVO_DROVIK_EVENTLISTENER_H

#include "kivo/drovik/listener.h"

namespace Kivo
{
namespace Drovik
{

class EventSubscriber;

// A listener that can also deliver the events of its remote objects and
// subscribe a client's event subscribers to remote objects.
class EventListener : public Listener
{
public:
    explicit EventListener(const std::string& endPoint);

    // Subscribes to the events of the object named by the subscriber's URI.
    virtual void subscribeToEvents(Kivo::AutoPtr<EventSubscriber> pEventSubscriber) = 0;
    virtual void unsubscribeFromEvents(Kivo::AutoPtr<EventSubscriber> pEventSubscriber) = 0;

protected:
    ~EventListener() override;
};

} // namespace Drovik
} // namespace Kivo

#endif
