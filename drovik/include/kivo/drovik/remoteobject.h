#ifndef KIVO_DROVIK_REMOTEOBJECT_H
#define KIVO_DROVIK_REMOTEOBJECT_H

#include "kivo/drovik/identifiable.h"
#include "kivo/mutex.h"

namespace Kivo
{
namespace Drovik
{

class EventListener;

// The server-side wrapper of a service object; generated remote objects
// derive from it and forward each call to the service object.
class RemoteObject : public Identifiable
{
public:
    explicit RemoteObject(const std::string& oid);

    // Whether the object publishes events; the broker registers it with an
    // event listener only when it does.
    virtual bool drovik__hasEvents() const;
    // Remembers the listener through which events are delivered.
    virtual void drovik__registerEvents(EventListener& listener);
    virtual void drovik__unregisterEvents(EventListener& listener);

protected:
    ~RemoteObject() override;

    // For derived classes; the base never locks it.
    Kivo::FastMutex& mutex() const { return _mutex; }
    EventListener* eventListener() const { return _pEventListener; }

private:
    EventListener* _pEventListener;
    mutable Kivo::FastMutex _mutex;
};

} // namespace Drovik
} // namespace Kivo

#endif
