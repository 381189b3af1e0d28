/*
 * Maps the two request names of the time service to the handlers that serve them; names match
 * case-sensitively, so "CurrentTime" finds no handler and is answered with a fault.
 */
#include "services/timeserviceskeleton.h"

#include "services/itimeservice.h"
#include "services/timeservicecurrenttimemethodhandler.h"
#include "services/timeservicewakemeupmethodhandler.h"

namespace Services
{

TimeServiceSkeleton::TimeServiceSkeleton()
{
    addMethodHandler("currentTime", new TimeServiceCurrentTimeMethodHandler);
    addMethodHandler("wakeMeUp", new TimeServiceWakeMeUpMethodHandler);
}

TimeServiceSkeleton::~TimeServiceSkeleton() = default;

const std::string& TimeServiceSkeleton::drovik__typeId() const
{
    return ITimeService::drovik__typeId();
}

} // namespace Services
