/*
 * Maps type ids to proxy factories and creates proxies through them, either unconnected or already
 * connected to a URI. One mutex guards the map, and a type id needs its factory registered before
 * a proxy can be made.
 */
#include "kivo/drovik/proxyfactorymanager.h"

#include "kivo/drovik/drovikexception.h"
#include "kivo/drovik/proxy.h"

namespace Kivo
{
namespace Drovik
{

ProxyFactoryManager::ProxyFactoryManager() = default;

ProxyFactoryManager::~ProxyFactoryManager() = default;

void ProxyFactoryManager::registerProxyFactory(const std::string& className,
                                               AutoPtr<ProxyFactory> pProxyFactory)
{
    FastMutex::ScopedLock lock(_mutex);
    _factories.insert(std::make_pair(className, pProxyFactory));
}

void ProxyFactoryManager::unregisterProxyFactory(const std::string& className)
{
    FastMutex::ScopedLock lock(_mutex);
    _factories.erase(className);
}

Proxy* ProxyFactoryManager::createProxy(const std::string& typeId, const std::string& objectId) const
{
    FastMutex::ScopedLock lock(_mutex);
    auto it = _factories.find(typeId);
    if (it == _factories.end())
        throw UnknownTypeException(typeId);
    // The factory runs with _mutex held, so registrations and other lookups wait until it returns.
    return it->second->createProxy(objectId);
}

Proxy* ProxyFactoryManager::createProxy(const std::string& typeId, const std::string& objectId,
                                        const std::string& protocol, const std::string& uri) const
{
    // The lock is gone before connecting. If the connect throws, pProxy releases the new proxy.
    AutoPtr<Proxy> pProxy(createProxy(typeId, objectId));
    if (pProxy)
        pProxy->drovik__connect(protocol, uri);
    return pProxy.duplicate();
}

} // namespace Drovik
} // namespace Kivo
