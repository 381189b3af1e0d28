#include "kivo/drovik/orb.h"
#include "kivo/drovik/peertext.h"

#include "kivo/bugcheck.h"
#include "kivo/drovik/drovikexception.h"
#include "kivo/drovik/eventlistener.h"
#include "kivo/drovik/proxy.h"
#include "kivo/drovik/uriutility.h"
#include "kivo/exception.h"
#include "kivo/logger.h"
#include "kivo/reportederrors.h"
#include "kivo/singletonholder.h"
#include "kivo/uri.h"

#include <string_view>

namespace Kivo
{
namespace Drovik
{

namespace
{

// The path part of a URI, which keys the path aliases.
std::string pathOf(const Kivo::URI& uri)
{
    return uri.getPath();
}

// The path of a URI given as text. Text without a scheme, query, fragment
// or escape is a path already, and is taken as it is; otherwise the path
// is parsed into parsed.
const std::string& pathOf(const std::string& uri, std::string& parsed)
{
    if (uri[0] == '/')
        return uri;
    // A plain loop: this runs for every request.
    bool plain = true;
    for (char c : uri)
    {
        if (c == ':' || c == '?' || c == '#' || c == '%')
        {
            plain = false;
            break;
        }
    }
    if (plain)
        return uri;
    parsed = Kivo::URI(uri).getPath();
    return parsed;
}

// The type and object names of "<protocol>/<type>/<object>" (empty pieces
// skipped); false when the path has another number of pieces. The names
// point into path.
bool splitObjectPath(const std::string& path, std::string_view& typeId, std::string_view& objectId)
{
    std::string_view* pieces[] = {nullptr, &typeId, &objectId};
    const std::string_view text(path);
    std::size_t count = 0;
    for (std::size_t begin = 0; begin < text.size();)
    {
        std::size_t end = text.find('/', begin);
        if (end == std::string_view::npos)
            end = text.size();
        if (end > begin)
        {
            if (count == 3)
                return false;
            if (pieces[count])
                *pieces[count] = text.substr(begin, end - begin);
            ++count;
        }
        begin = end + 1;
    }
    return count == 3;
}

// "<protocol>/<end point>/<type>/<object>" into path, whose storage is kept
// from one call to the next.
void buildObjectPath(const Listener& listener, std::string_view typeId, std::string_view objectId,
                     std::string& path)
{
    path.assign(listener.protocol()).append("/").append(listener.endPoint());
    path.append("/").append(typeId).append("/").append(objectId);
}

// What a request's URI names: its path and, when that has the three pieces
// of "<protocol>/<type>/<object>", the object path on the listener. It
// depends on the URI text and the listener's protocol and end point only,
// so a thread keeps the last one: back-to-back requests for one object
// compare three strings instead of parsing and building them again.
struct ResolvedURI
{
    std::string uri;
    std::string protocol;
    std::string endPoint;
    std::string uriPath;
    std::string objectPath;
    bool split = false;
    // The registration this URI reached (null: none) while the broker's
    // registrations were at foundGeneration (0: not looked up). Valid, and
    // read, only under the broker's mutex while the generation is the same:
    // until then the registration is in the table.
    const void* pFound = nullptr;
    UInt64 foundGeneration = 0;

    bool matches(const Listener& listener, const std::string& text) const
    {
        return !uri.empty() && uri == text && endPoint == listener.endPoint() &&
               protocol == listener.protocol();
    }
};

ResolvedURI& resolveURI(const Listener& listener, const std::string& uri)
{
    thread_local ResolvedURI last;
    if (last.matches(listener, uri))
        return last;
    // Emptied first: a URI that fails to parse leaves nothing to match.
    last.uri.clear();
    last.foundGeneration = 0;
    std::string parsed;
    last.uriPath = pathOf(uri, parsed);
    std::string_view typeId;
    std::string_view objectId;
    last.split = splitObjectPath(last.uriPath, typeId, objectId);
    if (last.split)
        buildObjectPath(listener, typeId, objectId, last.objectPath);
    last.protocol = listener.protocol();
    last.endPoint = listener.endPoint();
    last.uri = uri;
    return last;
}

} // namespace

ORB::RemoteObjectInfo::RemoteObjectInfo(AutoPtr<RemoteObject> pRemoteObject, AutoPtr<Skeleton> pSkeleton,
                                        AutoPtr<Listener> pListener, const std::string& objectPath,
                                        const std::string& uri)
    : pRemoteObject(pRemoteObject), pSkeleton(pSkeleton), pListener(pListener), objectPath(objectPath),
      uri(uri)
{
}

ORB::RemoteObjectInfo::~RemoteObjectInfo() = default;

ORB::ORB() : _enabled(true), _logger(Logger::get("Drovik.ORB")) {}

ORB::~ORB() = default;

ORB& ORB::instance()
{
    static SingletonHolder<ORB> holder;
    // Taken once: every request asks for the broker, and the holder locks.
    static ORB* const pORB = holder.get();
    return *pORB;
}

void ORB::checkEnabled() const
{
    if (!_enabled)
        throw ORBDisabledException();
}

std::string ORB::objectPath(const Listener& listener, const std::string& typeId, const std::string& objectId)
{
    std::string path;
    buildObjectPath(listener, typeId, objectId, path);
    return path;
}

std::string ORB::registerListener(AutoPtr<Listener> pListener)
{
    KIVO_ASSERT_NOT_NULL(pListener);
    checkEnabled();
    const std::string& protocol = pListener->protocol();
    std::string id = protocol + ":" + pListener->endPoint();
    {
        FastMutex::ScopedLock lock(_mutex);
        if (!_listeners.insert(std::make_pair(id, pListener)).second)
            throw IllegalStateException("Listener already registered for that endpoint");
    }
    pListener->start();
    _logger.information("Listener registered for protocol: " + protocol +
                        " and endpoint: " + pListener->endPoint());
    return id;
}

void ORB::removeRegistration(InfoPtr pInfo, InfoList& released)
{
    released.push_back(pInfo);
    ++_generation;
    pInfo->pListener->unregisterObject(pInfo->pRemoteObject);
    _objectsByURI.erase(pInfo->uri);
    _objectsByPath.erase(pInfo->objectPath);
    const Kivo::URI& current = pInfo->pRemoteObject->drovik__getURI();
    if (!current.empty())
        _pathAliases.erase(pathOf(current));
}

void ORB::removeRegistrationsOf(const std::function<bool(const RemoteObjectInfo&)>& belongs,
                                bool autoUnregister, const char* inUseMessage, InfoList& released)
{
    InfoList matching;
    for (const auto& entry : _objectsByPath)
    {
        if (belongs(*entry.second))
            matching.push_back(entry.second);
    }
    if (!matching.empty() && !autoUnregister)
        throw DrovikException(inUseMessage);
    for (auto& pInfo : matching)
        removeRegistration(pInfo, released);
}

void ORB::unregisterListener(const std::string& listenerId, bool autoUnregister)
{
    InfoList released;
    AutoPtr<Listener> pListener;
    FastMutex::ScopedLock lock(_mutex);
    auto it = _listeners.find(listenerId);
    if (it == _listeners.end())
        return;
    pListener = it->second;
    removeRegistrationsOf([&pListener](const RemoteObjectInfo& info) { return info.pListener == pListener; },
                          autoUnregister, "Listener has registered objects and cannot be unregistered",
                          released);
    pListener->stop();
    _listeners.erase(listenerId);
}

AutoPtr<Listener> ORB::findListener(const std::string& listenerId) const
{
    FastMutex::ScopedLock lock(_mutex);
    auto it = _listeners.find(listenerId);
    return it == _listeners.end() ? AutoPtr<Listener>() : it->second;
}

std::vector<std::string> ORB::listenerIds() const
{
    FastMutex::ScopedLock lock(_mutex);
    std::vector<std::string> ids;
    for (const auto& entry : _listeners)
        ids.push_back(entry.first);
    return ids;
}

std::vector<std::string> ORB::listenerIds(const std::string& protocol) const
{
    FastMutex::ScopedLock lock(_mutex);
    std::vector<std::string> ids;
    for (const auto& entry : _listeners)
    {
        if (entry.second->protocol() == protocol)
            ids.push_back(entry.first);
    }
    return ids;
}

std::vector<AutoPtr<Listener>> ORB::listeners() const
{
    FastMutex::ScopedLock lock(_mutex);
    std::vector<AutoPtr<Listener>> result;
    for (const auto& entry : _listeners)
        result.push_back(entry.second);
    return result;
}

void ORB::insertSkeleton(const std::string& className, AutoPtr<Skeleton> pSkeleton)
{
    _skeletons.insert(std::make_pair(className, pSkeleton));
}

void ORB::registerSkeleton(const std::string& className, AutoPtr<Skeleton> pSkeleton)
{
    checkEnabled();
    KIVO_ASSERT_NOT_NULL(pSkeleton);
    FastMutex::ScopedLock lock(_mutex);
    insertSkeleton(className, pSkeleton);
}

void ORB::unregisterSkeleton(const std::string& className, bool autoUnregister)
{
    InfoList released;
    AutoPtr<Skeleton> pSkeleton;
    FastMutex::ScopedLock lock(_mutex);
    auto it = _skeletons.find(className);
    if (it == _skeletons.end())
        return;
    pSkeleton = it->second;
    removeRegistrationsOf([&pSkeleton](const RemoteObjectInfo& info) { return info.pSkeleton == pSkeleton; },
                          autoUnregister, "Skeleton is still in use and cannot be unregistered", released);
    _skeletons.erase(className);
}

AutoPtr<Skeleton> ORB::skeletonForClass(const std::string& className) const
{
    FastMutex::ScopedLock lock(_mutex);
    auto it = _skeletons.find(className);
    if (it == _skeletons.end())
        throw UnknownTypeException("No skeleton registered for type", className);
    return it->second;
}

void ORB::registerProxyFactory(const std::string& className, AutoPtr<ProxyFactory> pProxyFactory)
{
    checkEnabled();
    KIVO_ASSERT_NOT_NULL(pProxyFactory);
    FastMutex::ScopedLock lock(_mutex);
    _proxyFactoryManager.registerProxyFactory(className, pProxyFactory);
}

void ORB::unregisterProxyFactory(const std::string& className)
{
    FastMutex::ScopedLock lock(_mutex);
    _proxyFactoryManager.unregisterProxyFactory(className);
}

void ORB::registerClass(const std::string& className, AutoPtr<ProxyFactory> pProxyFactory,
                        AutoPtr<Skeleton> pSkeleton)
{
    checkEnabled();
    KIVO_ASSERT_NOT_NULL(pProxyFactory);
    KIVO_ASSERT_NOT_NULL(pSkeleton);
    FastMutex::ScopedLock lock(_mutex);
    insertSkeleton(className, pSkeleton);
    _proxyFactoryManager.registerProxyFactory(className, pProxyFactory);
}

void ORB::unregisterClass(const std::string& className, bool autoUnregister)
{
    unregisterSkeleton(className, autoUnregister);
    unregisterProxyFactory(className);
}

std::string ORB::registerObject(AutoPtr<RemoteObject> pRemoteObject, const std::string& listenerId)
{
    checkEnabled();
    KIVO_ASSERT_NOT_NULL(pRemoteObject);
    FastMutex::ScopedLock lock(_mutex);

    auto itListener = _listeners.find(listenerId);
    if (itListener == _listeners.end())
        throw DrovikException("Listener not found", listenerId);
    AutoPtr<Listener> pListener = itListener->second;

    const std::string& typeId = pRemoteObject->drovik__typeId();
    const std::string& objectId = pRemoteObject->drovik__objectId();
    std::string path = objectPath(*pListener, typeId, objectId);
    if (_objectsByPath.find(path) != _objectsByPath.end())
        throw DrovikException("The RemoteObject has already been registered", objectId);

    auto itSkeleton = _skeletons.find(typeId);
    if (itSkeleton == _skeletons.end())
        throw UnknownTypeException("No Skeleton available for class", typeId);
    AutoPtr<Skeleton> pSkeleton = itSkeleton->second;

    std::string uri = pListener->createURI(typeId, objectId);
    pListener->registerObject(pRemoteObject, pSkeleton);
    if (pRemoteObject->drovik__hasEvents())
    {
        EventListener* pEventListener = dynamic_cast<EventListener*>(pListener.get());
        if (pEventListener)
            pRemoteObject->drovik__registerEvents(*pEventListener);
    }

    InfoPtr pInfo = new RemoteObjectInfo(pRemoteObject, pSkeleton, pListener, path, uri);
    ++_generation;
    _objectsByPath[path] = pInfo;
    _objectsByURI[uri] = pInfo;

    if (pRemoteObject->drovik__getURI().empty())
        pRemoteObject->drovik__setURI(Kivo::URI(uri));
    else
        _pathAliases.insert(std::make_pair(pathOf(pRemoteObject->drovik__getURI()), path));

    if (_logger.information())
        _logger.information("Registered RemoteObject, path: " + path + ", URI: " + uri);
    return uri;
}

void ORB::unregisterObject(const std::string& uri)
{
    InfoList released;
    FastMutex::ScopedLock lock(_mutex);
    auto it = _objectsByURI.find(uri);
    if (it != _objectsByURI.end())
        removeRegistration(it->second, released);
}

ORB::InfoPtr ORB::findByURI(const std::string& uri) const
{
    FastMutex::ScopedLock lock(_mutex);
    auto it = _objectsByURI.find(uri);
    return it == _objectsByURI.end() ? InfoPtr() : it->second;
}

AutoPtr<Identifiable> ORB::findObject(const std::string& uri) const
{
    checkEnabled();
    InfoPtr pInfo = findByURI(uri);
    if (pInfo)
        return pInfo->pRemoteObject;

    std::string objectId;
    std::string typeId;
    std::string protocol;
    URIUtility::parseURIPath(uri, objectId, typeId, protocol);
    pInfo = findLocalObject(typeId, objectId, protocol);
    if (pInfo && pInfo->pListener->handlesURI(uri))
        return pInfo->pRemoteObject;
    return AutoPtr<Identifiable>(_proxyFactoryManager.createProxy(typeId, objectId, protocol, uri));
}

AutoPtr<Identifiable> ORB::findObject(const std::string& uri, const std::string& typeId,
                                      const std::string& protocol) const
{
    checkEnabled();
    InfoPtr pInfo = findByURI(uri);
    if (pInfo)
        return pInfo->pRemoteObject;
    return AutoPtr<Identifiable>(_proxyFactoryManager.createProxy(typeId, "", protocol, uri));
}

ORB::InfoPtr ORB::findLocalObject(const std::string& typeId, const std::string& objectId,
                                  const std::string& protocol) const
{
    FastMutex::ScopedLock lock(_mutex);
    for (const auto& entry : _listeners)
    {
        AutoPtr<Listener> pListener = entry.second;
        if (pListener->protocol() != protocol)
            continue;
        auto it = _objectsByURI.find(pListener->createURI(typeId, objectId));
        if (it != _objectsByURI.end())
            return it->second;
    }
    return InfoPtr();
}

void ORB::registerEventDispatcher(const std::string& uri, AutoPtr<EventDispatcher> pEventDispatcher)
{
    KIVO_ASSERT_NOT_NULL(pEventDispatcher);
    AutoPtr<EventDispatcher> pReplaced;
    FastMutex::ScopedLock lock(_mutex);
    auto it = _objectsByURI.find(uri);
    if (it == _objectsByURI.end())
        throw NotFoundException("remote object", uri);
    AutoPtr<EventDispatcher>& slot = it->second->eventDispatchers[pEventDispatcher->protocol()];
    pReplaced = slot;
    slot = pEventDispatcher;
}

AutoPtr<EventDispatcher> ORB::findEventDispatcher(const std::string& uri, const std::string& protocol) const
{
    FastMutex::ScopedLock lock(_mutex);
    auto it = _objectsByURI.find(uri);
    if (it == _objectsByURI.end())
        throw NotFoundException("remote object", uri);
    auto itDispatcher = it->second->eventDispatchers.find(protocol);
    if (itDispatcher == it->second->eventDispatchers.end())
        throw NotFoundException("event dispatcher for protocol", protocol);
    return itDispatcher->second;
}

void ORB::unregisterEventDispatcher(const std::string& uri, const std::string& protocol)
{
    AutoPtr<EventDispatcher> pRemoved;
    FastMutex::ScopedLock lock(_mutex);
    auto it = _objectsByURI.find(uri);
    if (it == _objectsByURI.end())
        throw NotFoundException("remote object", uri);
    auto& dispatchers = it->second->eventDispatchers;
    auto itDispatcher = dispatchers.find(protocol);
    if (itDispatcher != dispatchers.end())
    {
        pRemoved = itDispatcher->second;
        dispatchers.erase(itDispatcher);
    }
}

void ORB::unregisterEventDispatchers(const std::string& uri)
{
    std::map<std::string, AutoPtr<EventDispatcher>> removed;
    FastMutex::ScopedLock lock(_mutex);
    auto it = _objectsByURI.find(uri);
    if (it == _objectsByURI.end())
        throw NotFoundException("remote object", uri);
    removed.swap(it->second->eventDispatchers);
}

bool ORB::invoke(const Listener& listener, const std::string& uri, ServerTransport& transport) const
{
    KIVO_ASSERT(!uri.empty());
    // The first piece, the protocol named in the URI, is not compared: the
    // listener that received the request decides. The path is kept in
    // storage the calling thread keeps, so a request allocates nothing here.
    // A skeleton may serve another request on this thread, which resolves
    // into the same storage: the path is not used once the skeleton runs.
    // The thread also keeps what the URI reached, for as long as no
    // registration changes: back-to-back requests look nothing up.
    ResolvedURI& resolved = resolveURI(listener, uri);
    InfoPtr pInfo;
    {
        FastMutex::ScopedLock lock(_mutex);
        if (resolved.foundGeneration != _generation)
        {
            const std::string* pPath = resolved.split ? &resolved.objectPath : nullptr;
            if (!_pathAliases.empty())
            {
                auto itAlias = _pathAliases.find(resolved.uriPath);
                if (itAlias != _pathAliases.end())
                    pPath = &itAlias->second;
            }
            auto it = pPath ? _objectsByPath.find(*pPath) : _objectsByPath.end();
            resolved.pFound = it == _objectsByPath.end() ? nullptr : it->second.get();
            resolved.foundGeneration = _generation;
        }
        if (!resolved.pFound)
            return false;
        // An own reference to the registration, whose object, skeleton and
        // path do not change: a concurrent unregistration or shutdown must
        // not destroy them during the call.
        pInfo.assign(const_cast<RemoteObjectInfo*>(static_cast<const RemoteObjectInfo*>(resolved.pFound)),
                     true);
    }
    invokeFound(pInfo->objectPath, pInfo->pRemoteObject, *pInfo->pSkeleton, transport);
    return true;
}

bool ORB::invoke(const std::string& objectPath, ServerTransport& transport) const
{
    KIVO_ASSERT(!objectPath.empty());
    return invokeObject(objectPath, transport);
}

bool ORB::findObjectAt(const std::string& objectPath, AutoPtr<RemoteObject>& pRemoteObject,
                       AutoPtr<Skeleton>& pSkeleton) const
{
    auto it = _objectsByPath.find(objectPath);
    if (it == _objectsByPath.end())
        return false;
    // Own references: a concurrent unregistration or shutdown must not
    // destroy the object or its skeleton during the call.
    pRemoteObject = it->second->pRemoteObject;
    pSkeleton = it->second->pSkeleton;
    return true;
}

void ORB::invokeFound(const std::string& objectPath, const AutoPtr<RemoteObject>& pRemoteObject,
                      Skeleton& skeleton, ServerTransport& transport) const
{
    // On the path of every request: a debug message, so that a program's
    // console does not print a line per call, built only when the logger
    // would write it, which a logger without a channel (the default) never
    // does.
    if (_logger.debug() && _logger.getChannel())
        _logger.debug("Invoking method on object: " + peerTextForLog(objectPath));
    skeleton.invoke(transport, pRemoteObject);
}

bool ORB::invokeObject(const std::string& objectPath, ServerTransport& transport) const
{
    AutoPtr<RemoteObject> pRemoteObject;
    AutoPtr<Skeleton> pSkeleton;
    {
        FastMutex::ScopedLock lock(_mutex);
        if (!findObjectAt(objectPath, pRemoteObject, pSkeleton))
            return false;
    }
    invokeFound(objectPath, pRemoteObject, *pSkeleton, transport);
    return true;
}

void ORB::shutdown()
{
    _logger.information("Shutting down");
    _enabled = false;

    std::vector<AutoPtr<Listener>> stopping = listeners();
    for (auto& pListener : stopping)
    {
        callReportingErrors([&pListener] { pListener->stop(); });
    }

    // Taken out under the lock and released after it, so no listener,
    // object or skeleton is destroyed while the broker's mutex is held.
    std::map<std::string, AutoPtr<Listener>> listenersReleased;
    std::map<std::string, InfoPtr> byPathReleased;
    std::map<std::string, InfoPtr> byURIReleased;
    std::map<std::string, AutoPtr<Skeleton>> skeletonsReleased;
    FastMutex::ScopedLock lock(_mutex);
    listenersReleased.swap(_listeners);
    ++_generation;
    byPathReleased.swap(_objectsByPath);
    byURIReleased.swap(_objectsByURI);
    skeletonsReleased.swap(_skeletons);
    _pathAliases.clear();
}

} // namespace Drovik
} // namespace Kivo
