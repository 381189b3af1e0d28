/*
 * Holds the one type name, "TimeService", that the proxy, remote object, event dispatcher and
 * event subscriber all return as theirs.
 */
#include "services/itimeservice.h"

#include "kivo/drovik/staticinitguard.h"

namespace Services
{

ITimeService::ITimeService() = default;

ITimeService::~ITimeService() = default;

const std::string& ITimeService::drovik__typeId()
{
    Kivo::Drovik::StaticInitGuard guard;
    static const std::string TYPE_ID("TimeService");
    guard.release();
    return TYPE_ID;
}

} // namespace Services
