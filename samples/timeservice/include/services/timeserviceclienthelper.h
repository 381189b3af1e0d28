#ifndef SERVICES_TIMESERVICECLIENTHELPER_H
#define SERVICES_TIMESERVICECLIENTHELPER_H

#include "services/itimeservice.h"

#include <string>

namespace Kivo
{
namespace Drovik
{
class ORB;
}
} // namespace Kivo

namespace Services
{

// Finds time service objects by URI. Its first use registers the
// service's proxy factory under "TimeService".
class TimeServiceClientHelper
{
public:
    // The object at an object URI (scheme://host:port/protocol/type/id):
    // the object itself when it is served in this process and reachable
    // directly, else a new proxy. Null when the object found is no time
    // service.
    static ITimeService::Ptr find(const std::string& uri);
    // The same for any URI, through the transport of the protocol.
    static ITimeService::Ptr find(const std::string& uri, const std::string& protocol);

private:
    TimeServiceClientHelper();
    ~TimeServiceClientHelper();

    TimeServiceClientHelper(const TimeServiceClientHelper&) = delete;
    TimeServiceClientHelper& operator=(const TimeServiceClientHelper&) = delete;

    static TimeServiceClientHelper& instance();

    ITimeService::Ptr findImpl(const std::string& uri);
    ITimeService::Ptr findImpl(const std::string& uri, const std::string& protocol);

    Kivo::Drovik::ORB* _pORB;
};

} // namespace Services

#endif
