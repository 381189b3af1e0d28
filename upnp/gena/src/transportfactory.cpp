#include "kivo/upnp/gena/transportfactory.h"

#include "kivo/drovik/transportfactorymanager.h"
#include "kivo/upnp/gena/transport.h"

namespace Kivo
{
namespace UPnP
{
namespace GENA
{

TransportFactory::TransportFactory() : _timeout(10, 0), _keepAlive(false), _keepAliveTimeout(8, 0) {}

TransportFactory::TransportFactory(const Kivo::Timespan& timeout, bool keepAlive,
                                   const Kivo::Timespan& keepAliveTimeout)
    : _timeout(timeout), _keepAlive(keepAlive), _keepAliveTimeout(keepAliveTimeout)
{
}

TransportFactory::~TransportFactory() = default;

Kivo::Drovik::Transport* TransportFactory::createTransport()
{
    return new Transport(_timeout, _keepAlive, _keepAliveTimeout);
}

void TransportFactory::registerFactory()
{
    Kivo::Drovik::TransportFactoryManager::instance().registerFactory(Transport::PROTOCOL,
                                                                      new TransportFactory);
}

void TransportFactory::registerFactory(const Kivo::Timespan& timeout, bool keepAlive,
                                       const Kivo::Timespan& keepAliveTimeout)
{
    Kivo::Drovik::TransportFactoryManager::instance().registerFactory(
        Transport::PROTOCOL, new TransportFactory(timeout, keepAlive, keepAliveTimeout));
}

void TransportFactory::unregisterFactory()
{
    Kivo::Drovik::TransportFactoryManager::instance().unregisterFactory(Transport::PROTOCOL);
}

} // namespace GENA
} // namespace UPnP
} // namespace Kivo
