/*
 * Creates client transports of one fixed SOAP version and registers such factories under the three
 * SOAP protocol names.
 */
#include "kivo/drovik/soap/transportfactory.h"

#include "kivo/drovik/soap/transport.h"
#include "kivo/drovik/transportfactorymanager.h"
#include "kivo/net/httpsessionfactory.h"
#include "kivo/net/httpsessioninstantiator.h"

namespace Kivo
{
namespace Drovik
{
namespace SOAP
{

TransportFactory::TransportFactory() : TransportFactory(Serializer::SOAP_1_1) {}

TransportFactory::TransportFactory(Serializer::SOAPVersion version) : _version(version) {}

TransportFactory::~TransportFactory() = default;

Kivo::Drovik::Transport* TransportFactory::createTransport()
{
    return new Transport(_version);
}

void TransportFactory::registerFactory()
{
    // Transport::connect() takes its session from this factory, so the http scheme must be known
    // before a transport connects. Of the names below, PROTOCOL and PROTOCOL_SOAP11 both give SOAP
    // 1.1; SOAP 1.2 has to be asked for by its own name.
    Transport::httpSessionFactory().registerProtocol("http", new Kivo::Net::HTTPSessionInstantiator);
    TransportFactoryManager& manager = TransportFactoryManager::instance();
    manager.registerFactory(Transport::PROTOCOL, new TransportFactory(Serializer::SOAP_1_1));
    manager.registerFactory(Transport::PROTOCOL_SOAP11, new TransportFactory(Serializer::SOAP_1_1));
    manager.registerFactory(Transport::PROTOCOL_SOAP12, new TransportFactory(Serializer::SOAP_1_2));
}

void TransportFactory::unregisterFactory()
{
    TransportFactoryManager& manager = TransportFactoryManager::instance();
    manager.unregisterFactory(Transport::PROTOCOL);
    manager.unregisterFactory(Transport::PROTOCOL_SOAP11);
    manager.unregisterFactory(Transport::PROTOCOL_SOAP12);
    // Removed last, once the manager no longer offers the protocols whose transports need http
    // sessions.
    Transport::httpSessionFactory().unregisterProtocol("http");
}

} // namespace SOAP
} // namespace Drovik
} // namespace Kivo
