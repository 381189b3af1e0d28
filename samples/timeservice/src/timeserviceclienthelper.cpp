#include "services/timeserviceclienthelper.h"

#include "kivo/drovik/orb.h"
#include "services/timeserviceproxyfactory.h"

namespace Services
{

TimeServiceClientHelper::TimeServiceClientHelper() : _pORB(&Kivo::Drovik::ORB::instance())
{
    _pORB->registerProxyFactory("TimeService", new TimeServiceProxyFactory);
}

// The factory stays registered: the broker owns it.
TimeServiceClientHelper::~TimeServiceClientHelper() = default;

TimeServiceClientHelper& TimeServiceClientHelper::instance()
{
    // A constructor that throws leaves the instance unmade; the next call
    // tries again.
    static TimeServiceClientHelper helper;
    return helper;
}

ITimeService::Ptr TimeServiceClientHelper::find(const std::string& uri)
{
    return instance().findImpl(uri);
}

ITimeService::Ptr TimeServiceClientHelper::find(const std::string& uri, const std::string& protocol)
{
    return instance().findImpl(uri, protocol);
}

ITimeService::Ptr TimeServiceClientHelper::findImpl(const std::string& uri)
{
    return _pORB->findObject(uri).cast<ITimeService>();
}

ITimeService::Ptr TimeServiceClientHelper::findImpl(const std::string& uri, const std::string& protocol)
{
    return _pORB->findObject(uri, ITimeService::drovik__typeId(), protocol).cast<ITimeService>();
}

} // namespace Services
