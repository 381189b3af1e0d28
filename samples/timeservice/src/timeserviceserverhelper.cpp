/*
 * Puts service objects on the broker through a single helper made on first use. The static
 * functions fetch that instance, whose constructor registers the skeleton, and pass on to the Impl
 * functions, so the skeleton is registered before the helper registers an object. From then on the
 * object is known by the URI that registration returned, which enableEvents and unregisterObject
 * take.
 */
#include "services/timeserviceserverhelper.h"

#include "kivo/drovik/orb.h"
#include "kivo/exception.h"
#include "services/timeserviceeventdispatcher.h"
#include "services/timeserviceskeleton.h"

namespace Services
{

namespace
{

// The same text that ITimeService::drovik__typeId returns, but a separate constant: a change to
// one needs the same change to the other.
const std::string TYPE_ID("TimeService");

} // namespace

TimeServiceServerHelper::TimeServiceServerHelper() : _pORB(&Kivo::Drovik::ORB::instance())
{
    _pORB->registerSkeleton(TYPE_ID, new TimeServiceSkeleton);
}

TimeServiceServerHelper::~TimeServiceServerHelper()
{
    // Runs at exit, before the broker goes (the broker was made first); a
    // destructor must not throw, and at exit nobody could take it.
    try
    {
        _pORB->unregisterSkeleton(TYPE_ID, true);
    }
    catch (...)
    {
        // At exit nobody is left to tell; the broker goes next.
    }
}

TimeServiceServerHelper& TimeServiceServerHelper::instance()
{
    // A constructor that throws leaves the instance unmade; the next call
    // tries again.
    static TimeServiceServerHelper helper;
    return helper;
}

std::string TimeServiceServerHelper::registerObject(Kivo::SharedPtr<TimeService> pServiceObject,
                                                    const std::string& objectId,
                                                    const std::string& listenerId)
{
    // Made before instance() is called, so an empty service object throws here without the broker
    // being touched.
    TimeServiceRemoteObject::Ptr pRemoteObject = new TimeServiceRemoteObject(objectId, pServiceObject);
    return instance().registerObjectImpl(pRemoteObject, listenerId);
}

std::string
TimeServiceServerHelper::registerRemoteObject(Kivo::AutoPtr<TimeServiceRemoteObject> pRemoteObject,
                                              const std::string& listenerId)
{
    return instance().registerObjectImpl(pRemoteObject, listenerId);
}

void TimeServiceServerHelper::enableEvents(const std::string& uri, const std::string& protocol)
{
    instance().enableEventsImpl(uri, protocol);
}

void TimeServiceServerHelper::unregisterObject(const std::string& uri)
{
    instance().unregisterObjectImpl(uri);
}

std::string TimeServiceServerHelper::registerObjectImpl(Kivo::AutoPtr<TimeServiceRemoteObject> pRemoteObject,
                                                        const std::string& listenerId)
{
    return _pORB->registerObject(Kivo::AutoPtr<Kivo::Drovik::RemoteObject>(pRemoteObject), listenerId);
}

void TimeServiceServerHelper::enableEventsImpl(const std::string& uri, const std::string& protocol)
{
    // A URI that leads to some other kind of object, such as a TimeServiceProxy, casts to null and
    // ends in the exception below.
    TimeServiceRemoteObject::Ptr pRemoteObject = _pORB->findObject(uri).cast<TimeServiceRemoteObject>();
    if (!pRemoteObject)
        throw Kivo::NotFoundException("remote object", uri);
    // Construction already hooks the dispatcher to the remote object, before the broker knows of
    // it. It takes a raw pointer, so the dispatcher does not keep the remote object alive once
    // this function's own pointer is gone.
    Kivo::AutoPtr<TimeServiceEventDispatcher> pEventDispatcher =
        new TimeServiceEventDispatcher(pRemoteObject.get(), protocol);
    _pORB->registerEventDispatcher(uri, pEventDispatcher);
}

void TimeServiceServerHelper::unregisterObjectImpl(const std::string& uri)
{
    _pORB->unregisterObject(uri);
}

} // namespace Services
