#ifndef KIVO_DROVIK_TRANSPORTFACTORYMANAGER_H
#define KIVO_DROVIK_TRANSPORTFACTORYMANAGER_H

#include "kivo/autoptr.h"
#include "kivo/drovik/transportfactory.h"
#include "kivo/mutex.h"

#include <map>
#include <string>

namespace Kivo
{

template <class S> class SingletonHolder;

namespace Drovik
{

// The process-wide registry of transport factories by protocol name
// ("tcp", "soap", ...). The first registration of a name stays. Never
// takes the broker's mutex while holding its own.
class TransportFactoryManager
{
public:
    static TransportFactoryManager& instance();

    TransportFactoryManager(const TransportFactoryManager&) = delete;
    TransportFactoryManager& operator=(const TransportFactoryManager&) = delete;

    void registerFactory(const std::string& protocol, Kivo::AutoPtr<TransportFactory> pFactory);
    void unregisterFactory(const std::string& protocol);
    bool hasFactory(const std::string& protocol) const;
    // A new, unconnected transport owned by the caller;
    // UnknownTransportException (message: the protocol) when none is
    // registered.
    Transport* createTransport(const std::string& protocol);
    // A new transport connected to endPoint, owned by the caller. When
    // connecting fails the transport is destroyed and the error propagates.
    Transport* createTransport(const std::string& protocol, const std::string& endPoint);

private:
    friend class Kivo::SingletonHolder<TransportFactoryManager>;

    TransportFactoryManager();
    ~TransportFactoryManager();

    std::map<std::string, Kivo::AutoPtr<TransportFactory>> _factories;
    mutable Kivo::FastMutex _mutex;
};

} // namespace Drovik
} // namespace Kivo

#endif
