#ifndef SERVICES_TIMESERVICEEVENT__WAKEUPMETHODHANDLER_H
#define SERVICES_TIMESERVICEEVENT__WAKEUPMETHODHANDLER_H

#include "kivo/drovik/methodhandler.h"
#include "kivo/mutex.h"

namespace Services
{

class TimeServiceProxy;

// Reads a "wakeUp" event message and fires the proxy's wakeUp with its
// value. What the program's delegates throw is dropped.
class TimeServiceEvent__wakeUpMethodHandler : public Kivo::Drovik::MethodHandler
{
public:
    // The proxy is not counted: it detaches the handler before it goes.
    explicit TimeServiceEvent__wakeUpMethodHandler(TimeServiceProxy* pProxy);

    void invoke(Kivo::Drovik::ServerTransport& transport, Kivo::Drovik::Deserializer& deserializer,
                Kivo::AutoPtr<Kivo::Drovik::RemoteObject> pRemoteObject) override;

    // From now on events are read but fire nothing; waits for a firing in
    // progress on another thread.
    void detach();

protected:
    ~TimeServiceEvent__wakeUpMethodHandler() override;

private:
    TimeServiceProxy* _pProxy;
    Kivo::FastMutex _mutex;
};

} // namespace Services

#endif
