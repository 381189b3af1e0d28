#ifndef KIVO_DROVIK_ORB_H
#define KIVO_DROVIK_ORB_H

#include "kivo/autoptr.h"
#include "kivo/drovik/eventdispatcher.h"
#include "kivo/drovik/identifiable.h"
#include "kivo/drovik/listener.h"
#include "kivo/drovik/proxyfactorymanager.h"
#include "kivo/drovik/remoteobject.h"
#include "kivo/drovik/skeleton.h"
#include "kivo/mutex.h"

#include <atomic>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace Kivo
{

class Logger;
template <class S> class SingletonHolder;

namespace Drovik
{

class ServerTransport;

// The process-wide object request broker. Servers register listeners,
// skeletons and remote objects and publish the URIs they get back; every
// transport hands its incoming requests to invoke(); clients look objects
// up by URI and get the object itself when it lives here and is reachable
// through a listener, otherwise a connected proxy.
//
// The registries are guarded by one mutex, held for whole registrations
// and only for the lookups elsewhere; skeletons, proxy creation and
// connection, and a listener's start and handlesURI run without it. While
// it is held the broker calls listeners (protocol, endPoint, createURI,
// registerObject, unregisterObject, stop on unregistering) and remote
// objects' identity and event registration: these must not call back into
// the broker. The broker's mutex comes before the proxy factory manager's;
// the transport factory manager's is never taken while it is held.
// After shutdown() the broker refuses registrations and lookups and holds
// nothing; there is no way back.
class ORB
{
public:
    static ORB& instance();

    ORB(const ORB&) = delete;
    ORB& operator=(const ORB&) = delete;

    // Registers and starts the listener; returns its id, protocol ":" end
    // point. IllegalStateException when that id is taken (the new listener
    // is not started).
    std::string registerListener(Kivo::AutoPtr<Listener> pListener);
    // Stops and removes the listener. With objects still registered through
    // it, autoUnregister false throws DrovikException and changes nothing;
    // true unregisters them first.
    void unregisterListener(const std::string& listenerId, bool autoUnregister);
    // Null when no listener has the id.
    Kivo::AutoPtr<Listener> findListener(const std::string& listenerId) const;
    // In ascending order of the ids.
    std::vector<std::string> listenerIds() const;
    std::vector<std::string> listenerIds(const std::string& protocol) const;
    std::vector<Kivo::AutoPtr<Listener>> listeners() const;

    // The first skeleton registered for a class stays.
    void registerSkeleton(const std::string& className, Kivo::AutoPtr<Skeleton> pSkeleton);
    // With objects of the class registered, autoUnregister false throws
    // DrovikException; true unregisters them first.
    void unregisterSkeleton(const std::string& className, bool autoUnregister);
    // UnknownTypeException when none is registered.
    Kivo::AutoPtr<Skeleton> skeletonForClass(const std::string& className) const;
    void registerProxyFactory(const std::string& className, Kivo::AutoPtr<ProxyFactory> pProxyFactory);
    void unregisterProxyFactory(const std::string& className);
    // Both registrations under one hold of the mutex.
    void registerClass(const std::string& className, Kivo::AutoPtr<ProxyFactory> pProxyFactory,
                       Kivo::AutoPtr<Skeleton> pSkeleton);
    void unregisterClass(const std::string& className, bool autoUnregister);

    // Registers the object with the listener and returns its URI. The
    // object's own URI is set to the first one it gets; when it already
    // had one, requests for that URI's path reach this registration.
    std::string registerObject(Kivo::AutoPtr<RemoteObject> pRemoteObject, const std::string& listenerId);
    // Nothing happens for an unknown URI.
    void unregisterObject(const std::string& uri);
    // The registered object, or a new proxy connected to uri (owned by the
    // returned pointer). The URI must have the object path form.
    Kivo::AutoPtr<Identifiable> findObject(const std::string& uri) const;
    // As above for URIs without the object path form (such as control URLs
    // from a device description); the proxy gets an empty object id.
    Kivo::AutoPtr<Identifiable> findObject(const std::string& uri, const std::string& typeId,
                                           const std::string& protocol) const;

    // Replaces the dispatcher of the same protocol of the object at uri.
    // NotFoundException "remote object" for an unregistered URI.
    void registerEventDispatcher(const std::string& uri, Kivo::AutoPtr<EventDispatcher> pEventDispatcher);
    // NotFoundException "remote object" or "event dispatcher for protocol".
    Kivo::AutoPtr<EventDispatcher> findEventDispatcher(const std::string& uri,
                                                       const std::string& protocol) const;
    void unregisterEventDispatcher(const std::string& uri, const std::string& protocol);
    void unregisterEventDispatchers(const std::string& uri);

    // Serves a request that arrived at listener for uri (a URI or a path).
    // False when no object is registered there: then nothing has been read
    // or written, and the transport answers the request itself. An
    // exception from the skeleton propagates.
    bool invoke(const Listener& listener, const std::string& uri, ServerTransport& transport) const;
    // The same for a caller that knows the object path.
    bool invoke(const std::string& objectPath, ServerTransport& transport) const;

    // Stops every listener and releases every registration; proxy
    // factories stay. A listener whose stop fails is reported to the
    // error handler and the shutdown goes on.
    void shutdown();

private:
    // One registration of a remote object with a listener.
    class RemoteObjectInfo : public Kivo::RefCountedObject
    {
    public:
        RemoteObjectInfo(Kivo::AutoPtr<RemoteObject> pRemoteObject, Kivo::AutoPtr<Skeleton> pSkeleton,
                         Kivo::AutoPtr<Listener> pListener, const std::string& objectPath,
                         const std::string& uri);

        Kivo::AutoPtr<RemoteObject> pRemoteObject;
        Kivo::AutoPtr<Skeleton> pSkeleton;
        Kivo::AutoPtr<Listener> pListener;
        std::string objectPath;
        std::string uri;
        std::map<std::string, Kivo::AutoPtr<EventDispatcher>> eventDispatchers;

    protected:
        ~RemoteObjectInfo() override;
    };

    using InfoPtr = Kivo::AutoPtr<RemoteObjectInfo>;
    using InfoList = std::vector<InfoPtr>;

    friend class Kivo::SingletonHolder<ORB>;

    ORB();
    ~ORB();

    void checkEnabled() const;
    static std::string objectPath(const Listener& listener, const std::string& typeId,
                                  const std::string& objectId);
    InfoPtr findLocalObject(const std::string& typeId, const std::string& objectId,
                            const std::string& protocol) const;
    // Removes a registration from every table; the caller holds _mutex and
    // keeps the removed info in released, so no object dies under the lock.
    void removeRegistration(InfoPtr pInfo, InfoList& released);
    // Removes every registration for which belongs is true; with some and
    // autoUnregister false, throws DrovikException(inUseMessage) instead.
    void removeRegistrationsOf(const std::function<bool(const RemoteObjectInfo&)>& belongs,
                               bool autoUnregister, const char* inUseMessage, InfoList& released);
    InfoPtr findByURI(const std::string& uri) const;
    bool invokeObject(const std::string& objectPath, ServerTransport& transport) const;
    // The object and skeleton registered at objectPath; the caller holds
    // the mutex.
    bool findObjectAt(const std::string& objectPath, Kivo::AutoPtr<RemoteObject>& pRemoteObject,
                      Kivo::AutoPtr<Skeleton>& pSkeleton) const;
    void invokeFound(const std::string& objectPath, const Kivo::AutoPtr<RemoteObject>& pRemoteObject,
                     Skeleton& skeleton, ServerTransport& transport) const;
    void insertSkeleton(const std::string& className, Kivo::AutoPtr<Skeleton> pSkeleton);

    std::atomic<bool> _enabled;
    std::map<std::string, Kivo::AutoPtr<Listener>> _listeners;
    ProxyFactoryManager _proxyFactoryManager;
    std::map<std::string, InfoPtr> _objectsByPath;
    std::map<std::string, InfoPtr> _objectsByURI;
    std::map<std::string, Kivo::AutoPtr<Skeleton>> _skeletons;
    std::map<std::string, std::string> _pathAliases;
    // Counts the changes of the tables above that requests look up, so
    // that a thread may keep what it found until the next change.
    UInt64 _generation = 1;
    Kivo::Logger& _logger;
    mutable Kivo::FastMutex _mutex;
};

} // namespace Drovik
} // namespace Kivo

#endif
