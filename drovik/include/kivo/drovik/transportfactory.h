#ifndef KIVO_DROVIK_TRANSPORTFACTORY_H
#define KIVO_DROVIK_TRANSPORTFACTORY_H

#include "kivo/refcountedobject.h"

namespace Kivo
{
namespace Drovik
{

class Transport;

// Makes client transports of one protocol.
class TransportFactory : public Kivo::RefCountedObject
{
public:
    TransportFactory();

    // A new, unconnected transport owned by the caller.
    virtual Transport* createTransport() = 0;

protected:
    ~TransportFactory() override;
};

} // namespace Drovik
} // namespace Kivo

#endif
