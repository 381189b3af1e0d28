#include "kivo/drovik/proxy.h"

#include "kivo/bugcheck.h"
#include "kivo/drovik/drovikexception.h"
#include "kivo/drovik/transportfactorymanager.h"

namespace Kivo
{
namespace Drovik
{

Proxy::CallScope::CallScope(const Proxy& proxy) : _proxy(proxy)
{
    // Acquire: what the previous call left in the proxy and its transport
    // is seen by this one, whichever thread made it.
    if (_proxy._callInProgress.exchange(true, std::memory_order_acquire))
        throw DrovikException("A call is already in progress on this proxy (a proxy serves one call at a "
                              "time, from one thread at a time)",
                              proxy.drovik__typeId() + "/" + proxy.drovik__objectId());
}

Proxy::CallScope::~CallScope()
{
    _proxy._callInProgress.store(false, std::memory_order_release);
}

Proxy::Proxy(const std::string& oid) : Identifiable(oid) {}

Proxy::~Proxy() = default;

void Proxy::drovik__connect(const std::string& protocol, const std::string& uri)
{
    AutoPtr<Transport> pTransport(TransportFactoryManager::instance().createTransport(protocol, uri));
    if (!pTransport)
        Bugcheck::nullPointer("_pTransport", __FILE__, __LINE__);
    // Parse before changing anything, so a bad URI leaves the proxy as it was.
    Kivo::URI parsed(uri);
    _pTransport = pTransport;
    drovik__setURI(parsed);
}

void Proxy::drovik__disconnect()
{
    _pTransport = nullptr;
}

bool Proxy::drovik__isConnected() const
{
    return _pTransport && _pTransport->connected();
}

Transport& Proxy::drovik__transport() const
{
    if (!_pTransport)
        throw NullPointerException();
    return const_cast<Transport&>(*_pTransport);
}

} // namespace Drovik
} // namespace Kivo
