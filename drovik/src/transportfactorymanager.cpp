/*
 * Maps protocol names to transport factories and creates transports through them. One mutex guards
 * the map in registration, removal, lookup and creation, so these can be called from several
 * threads.
 */
#include "kivo/drovik/transportfactorymanager.h"

#include "kivo/drovik/drovikexception.h"
#include "kivo/drovik/transport.h"
#include "kivo/singletonholder.h"

namespace Kivo
{
namespace Drovik
{

TransportFactoryManager::TransportFactoryManager() = default;

TransportFactoryManager::~TransportFactoryManager() = default;

TransportFactoryManager& TransportFactoryManager::instance()
{
    // Built on the first call, which the language makes thread-safe for a local static.
    static SingletonHolder<TransportFactoryManager> holder;
    return *holder.get();
}

void TransportFactoryManager::registerFactory(const std::string& protocol, AutoPtr<TransportFactory> pFactory)
{
    FastMutex::ScopedLock lock(_mutex);
    _factories.insert(std::make_pair(protocol, pFactory));
}

void TransportFactoryManager::unregisterFactory(const std::string& protocol)
{
    // Declared before the lock and so destroyed after it: if this is the last reference, the
    // factory is deleted with the mutex already released.
    AutoPtr<TransportFactory> pRemoved;
    FastMutex::ScopedLock lock(_mutex);
    auto it = _factories.find(protocol);
    if (it != _factories.end())
    {
        pRemoved = it->second;
        _factories.erase(it);
    }
}

bool TransportFactoryManager::hasFactory(const std::string& protocol) const
{
    FastMutex::ScopedLock lock(_mutex);
    return _factories.find(protocol) != _factories.end();
}

Transport* TransportFactoryManager::createTransport(const std::string& protocol)
{
    FastMutex::ScopedLock lock(_mutex);
    auto it = _factories.find(protocol);
    if (it == _factories.end())
        throw UnknownTransportException(protocol);
    // Runs with the mutex still held, so a factory cannot be unregistered while it creates a
    // transport.
    return it->second->createTransport();
}

Transport* TransportFactoryManager::createTransport(const std::string& protocol, const std::string& endPoint)
{
    // The other overload has released the mutex by the time it returns, so a slow connect() does
    // not block the manager. The AutoPtr frees the transport if connect() throws.
    AutoPtr<Transport> pTransport(createTransport(protocol));
    if (pTransport)
        pTransport->connect(endPoint);
    // Gives the caller a reference of its own, which outlasts pTransport.
    return pTransport.duplicate();
}

} // namespace Drovik
} // namespace Kivo
