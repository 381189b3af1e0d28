#ifndef KIVO_SAMPLES_CLIENTFAMILY_H
#define KIVO_SAMPLES_CLIENTFAMILY_H

#include "kivo/autoptr.h"
#include "kivo/drovik/orb.h"
#include "kivo/drovik/proxyfactory.h"

#include <string>

namespace Kivo
{
namespace Samples
{

// The proxy factory of a service whose proxy is TProxy: every proxy it
// makes is new and unconnected, and the caller owns its one reference.
template <class TProxy> class ProxyFactoryOf : public Kivo::Drovik::ProxyFactory
{
public:
    Kivo::Drovik::Proxy* createProxy(const std::string& objectId) const override
    {
        return new TProxy(objectId);
    }
};

// The client helper of the service with the interface TInterface: its
// first use registers TFactory with the object request broker under the
// interface's type id; every find that reaches the factory yields a new
// proxy. find returns a null pointer when the object found is of another
// service, and lets the broker's exceptions pass.
template <class TInterface, class TFactory> class ClientHelperOf
{
public:
    // uri has the framework's object URI form.
    static Kivo::AutoPtr<TInterface> find(const std::string& uri)
    {
        return instance()._pORB->findObject(uri).template cast<TInterface>();
    }

    // Any URI, reached through the transport of protocol.
    static Kivo::AutoPtr<TInterface> find(const std::string& uri, const std::string& protocol)
    {
        return instance()
            ._pORB->findObject(uri, TInterface::drovik__typeId(), protocol)
            .template cast<TInterface>();
    }

protected:
    ClientHelperOf() : _pORB(&Kivo::Drovik::ORB::instance())
    {
        _pORB->registerProxyFactory(TInterface::drovik__typeId(),
                                    Kivo::AutoPtr<Kivo::Drovik::ProxyFactory>(new TFactory));
    }

    ~ClientHelperOf() = default;

private:
    // Built at the first find; a constructor that threw is tried again next time.
    static ClientHelperOf& instance()
    {
        static ClientHelperOf helper;
        return helper;
    }

    Kivo::Drovik::ORB* _pORB;
};

} // namespace Samples
} // namespace Kivo

#endif
