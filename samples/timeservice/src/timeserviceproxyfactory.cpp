/*
 * Makes a new proxy for the given object id on each call and keeps no pointer to it.
 */
#include "services/timeserviceproxyfactory.h"

#include "services/timeserviceproxy.h"

namespace Services
{

TimeServiceProxyFactory::TimeServiceProxyFactory() = default;

TimeServiceProxyFactory::~TimeServiceProxyFactory() = default;

Kivo::Drovik::Proxy* TimeServiceProxyFactory::createProxy(const std::string& objectId) const
{
    return new TimeServiceProxy(objectId);
}

} // namespace Services
