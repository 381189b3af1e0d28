/*
 * Creates TCP transports and registers a factory for them under the TCP protocol name. The
 * transports of one factory get the same connection manager, so calls to one address can share a
 * connection.
 */
#include "kivo/drovik/tcp/transportfactory.h"

#include "kivo/drovik/tcp/connectionmanager.h"
#include "kivo/drovik/tcp/transport.h"
#include "kivo/drovik/transportfactorymanager.h"

namespace Kivo
{
namespace Drovik
{
namespace TCP
{

TransportFactory::TransportFactory() : _connectionManager(ConnectionManager::defaultManager()) {}

TransportFactory::TransportFactory(ConnectionManager& connectionManager)
    : _connectionManager(connectionManager)
{
}

TransportFactory::~TransportFactory() = default;

// The new transport belongs to the caller; the factory keeps no pointer to it.
Kivo::Drovik::Transport* TransportFactory::createTransport()
{
    return new Transport(_connectionManager);
}

void TransportFactory::registerFactory()
{
    registerFactory(ConnectionManager::defaultManager());
}

void TransportFactory::registerFactory(ConnectionManager& connectionManager)
{
    TransportFactoryManager::instance().registerFactory(Transport::PROTOCOL,
                                                        new TransportFactory(connectionManager));
}

// Goes by the protocol name alone, so it removes the registered factory whichever connection
// manager that one was given.
void TransportFactory::unregisterFactory()
{
    TransportFactoryManager::instance().unregisterFactory(Transport::PROTOCOL);
}

} // namespace TCP
} // namespace Drovik
} // namespace Kivo
