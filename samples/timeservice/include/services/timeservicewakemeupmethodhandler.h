#ifndef SERVICES_TIMESERVICEWAKEMEUPMETHODHANDLER_H
#define SERVICES_TIMESERVICEWAKEMEUPMETHODHANDLER_H

#include "kivo/drovik/methodhandler.h"

namespace Services
{

// Serves the time service's "wakeMeUp" request: reads it, calls the remote
// object and answers with the reply, or with a fault when reading or the
// call failed.
class TimeServiceWakeMeUpMethodHandler : public Kivo::Drovik::MethodHandler
{
public:
    TimeServiceWakeMeUpMethodHandler();

    void invoke(Kivo::Drovik::ServerTransport& transport, Kivo::Drovik::Deserializer& deserializer,
                Kivo::AutoPtr<Kivo::Drovik::RemoteObject> pRemoteObject) override;

protected:
    ~TimeServiceWakeMeUpMethodHandler() override;
};

} // namespace Services

#endif
