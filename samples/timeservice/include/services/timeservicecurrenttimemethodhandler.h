#ifndef SERVICES_TIMESERVICECURRENTTIMEMETHODHANDLER_H
#define SERVICES_TIMESERVICECURRENTTIMEMETHODHANDLER_H

#include "kivo/drovik/methodhandler.h"

namespace Services
{

// Serves the time service's "currentTime" request: reads it, calls the remote
// object and answers with the reply, or with a fault when reading or the
// call failed.
class TimeServiceCurrentTimeMethodHandler : public Kivo::Drovik::MethodHandler
{
public:
    TimeServiceCurrentTimeMethodHandler();

    void invoke(Kivo::Drovik::ServerTransport& transport, Kivo::Drovik::Deserializer& deserializer,
                Kivo::AutoPtr<Kivo::Drovik::RemoteObject> pRemoteObject) override;

protected:
    ~TimeServiceCurrentTimeMethodHandler() override;
};

} // namespace Services

#endif
