#include "kivo/drovik/proxy.h"

#include "kivo/bugcheck.h"
#include "kivo/drovik/transportfactorymanager.h"

namespace Kivo
{
namespace Drovik
{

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
