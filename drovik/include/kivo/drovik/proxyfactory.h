#ifndef KIVO_DROVIK_PROXYFACTORY_H
#define KIVO_DROVIK_PROXYFACTORY_H

#include "kivo/refcountedobject.h"

#include <string>

namespace Kivo
{
namespace Drovik
{

class Proxy;

// Makes proxies of one service class.
class ProxyFactory : public Kivo::RefCountedObject
{
public:
    ProxyFactory();

    // A new, unconnected proxy for object id oid, owned by the caller.
    virtual Proxy* createProxy(const std::string& oid) const = 0;

protected:
    ~ProxyFactory() override;
};

} // namespace Drovik
} // namespace Kivo

#endif
