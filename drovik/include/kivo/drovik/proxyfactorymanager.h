#ifndef KIVO_DROVIK_PROXYFACTORYMANAGER_H
#define KIVO_DROVIK_PROXYFACTORYMANAGER_H

#include "kivo/autoptr.h"
#include "kivo/drovik/proxyfactory.h"
#include "kivo/mutex.h"

#include <map>
#include <string>

namespace Kivo
{
namespace Drovik
{

class Proxy;

// The registry of proxy factories by type id. The first registration of a
// type id stays. The broker owns one and calls into it with its own mutex
// held, so the broker's mutex always comes first.
class ProxyFactoryManager
{
public:
    ProxyFactoryManager();
    ~ProxyFactoryManager();

    ProxyFactoryManager(const ProxyFactoryManager&) = delete;
    ProxyFactoryManager& operator=(const ProxyFactoryManager&) = delete;

    void registerProxyFactory(const std::string& className, Kivo::AutoPtr<ProxyFactory> pProxyFactory);
    void unregisterProxyFactory(const std::string& className);
    // A new, unconnected proxy owned by the caller; UnknownTypeException
    // (message: the type id) when no factory is registered.
    Proxy* createProxy(const std::string& typeId, const std::string& objectId) const;
    // A new proxy connected through a transport of protocol to uri, owned
    // by the caller. When connecting fails the proxy is destroyed and the
    // error propagates.
    Proxy* createProxy(const std::string& typeId, const std::string& objectId, const std::string& protocol,
                       const std::string& uri) const;

private:
    std::map<std::string, Kivo::AutoPtr<ProxyFactory>> _factories;
    mutable Kivo::FastMutex _mutex;
};

} // namespace Drovik
} // namespace Kivo

#endif
