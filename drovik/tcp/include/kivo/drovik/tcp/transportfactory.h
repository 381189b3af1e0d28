#ifndef KIVO_DROVIK_TCP_TRANSPORTFACTORY_H
#define KIVO_DROVIK_TCP_TRANSPORTFACTORY_H

#include "kivo/drovik/transportfactory.h"

namespace Kivo
{
namespace Drovik
{
namespace TCP
{

class ConnectionManager;

// Makes TCP transports on one connection manager; registered with the
// transport factory manager under "tcp".
class TransportFactory : public Kivo::Drovik::TransportFactory
{
public:
    TransportFactory();
    explicit TransportFactory(ConnectionManager& connectionManager);

    // A new TCP transport, owned by the caller.
    Kivo::Drovik::Transport* createTransport() override;

    static void registerFactory();
    static void registerFactory(ConnectionManager& connectionManager);
    static void unregisterFactory();

protected:
    ~TransportFactory() override;

private:
    ConnectionManager& _connectionManager;
};

} // namespace TCP
} // namespace Drovik
} // namespace Kivo

#endif
