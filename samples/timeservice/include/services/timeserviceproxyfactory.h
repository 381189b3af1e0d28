#ifndef SERVICES_TIMESERVICEPROXYFACTORY_H
#define SERVICES_TIMESERVICEPROXYFACTORY_H

#include "kivo/drovik/proxyfactory.h"

namespace Services
{

// Makes unconnected time service proxies for the object request broker.
class TimeServiceProxyFactory : public Kivo::Drovik::ProxyFactory
{
public:
    TimeServiceProxyFactory();

    Kivo::Drovik::Proxy* createProxy(const std::string& objectId) const override;

protected:
    ~TimeServiceProxyFactory() override;
};

} // namespace Services

#endif
