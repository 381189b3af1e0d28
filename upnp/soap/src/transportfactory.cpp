/*
 * Makes control transports and enters their factory with the transport factory manager under
 * Transport::PROTOCOL. The keep-alive flag given to registerFactory() is the starting value for
 * each transport that createTransport() returns.
 */
#include "kivo/upnp/soap/transportfactory.h"

#include "kivo/drovik/transportfactorymanager.h"
#include "kivo/upnp/soap/transport.h"

namespace Kivo
{
namespace UPnP
{
namespace SOAP
{

TransportFactory::TransportFactory(bool keepAlive) : _keepAlive(keepAlive) {}

TransportFactory::~TransportFactory() = default;

Kivo::Drovik::Transport* TransportFactory::createTransport()
{
    return new Transport(_keepAlive);
}

void TransportFactory::registerFactory(bool keepAlive)
{
    Kivo::Drovik::TransportFactoryManager::instance().registerFactory(Transport::PROTOCOL,
                                                                      new TransportFactory(keepAlive));
}

void TransportFactory::unregisterFactory()
{
    Kivo::Drovik::TransportFactoryManager::instance().unregisterFactory(Transport::PROTOCOL);
}

} // namespace SOAP
} // namespace UPnP
} // namespace Kivo
