#ifndef SERVICES_TIMESERVICEEVENTDISPATCHER_H
#define SERVICES_TIMESERVICEEVENTDISPATCHER_H

#include "kivo/drovik/eventdispatcher.h"

#include <string>

namespace Services
{

class TimeServiceRemoteObject;

// Sends a time service object's wake-up calls to its subscribers of one
// protocol: one "wakeUp" event message, carrying the message as "value",
// to every subscriber whose subscription has not expired. Expired
// subscribers are dropped on the way; one that cannot be reached is
// skipped and stays, but a remote exception ends the round.
class TimeServiceEventDispatcher : public Kivo::Drovik::EventDispatcher
{
public:
    // Hooks the remote object's wakeUp; the remote object must outlive
    // the dispatcher (the broker releases dispatchers first).
    TimeServiceEventDispatcher(TimeServiceRemoteObject* pRemoteObject, const std::string& protocol);

    virtual const std::string& drovik__typeId() const;

    // Sends data to all current subscribers; nothing for a null sender.
    void event__wakeUp(const void* pSender, const std::string& data);

protected:
    ~TimeServiceEventDispatcher() override;

private:
    // Sends one event message to one subscriber; the caller holds _mutex.
    void event__wakeUpImpl(const std::string& subscriberURI, const std::string& data);

    TimeServiceRemoteObject* _pRemoteObject;
};

} // namespace Services

#endif
