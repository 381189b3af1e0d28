/*
 * Creates event transports that share one NotificationDelivery per factory, and registers such a
 * factory under Transport::PROTOCOL. The shorter constructors delegate to the longest, which
 * builds the delivery from the time-out, keep-alive and retry settings, and createTransport passes
 * it to each new transport.
 */
#include "kivo/upnp/gena/transportfactory.h"

#include "notificationdelivery.h"

#include "kivo/drovik/transportfactorymanager.h"
#include "kivo/upnp/gena/transport.h"

namespace Kivo
{
namespace UPnP
{
namespace GENA
{

namespace
{

std::shared_ptr<NotificationDelivery> makeDelivery(const Kivo::Timespan& timeout, bool keepAlive,
                                                   const Kivo::Timespan& keepAliveTimeout,
                                                   const Kivo::Timespan& retryDelay)
{
    // Starts from the default settings and replaces four of them; the others keep their defaults.
    NotificationDelivery::Settings settings;
    settings.connection.answerTimeout = timeout;
    settings.connection.keepAlive = keepAlive;
    settings.connection.keepAliveTimeout = keepAliveTimeout;
    settings.retryDelay = retryDelay;
    return std::make_shared<NotificationDelivery>(settings);
}

} // namespace

// Defaults: 10 seconds for an answer, no keep-alive, and 8 seconds for the keep-alive time-out
// should it apply.
TransportFactory::TransportFactory() : TransportFactory(Kivo::Timespan(10, 0), false, Kivo::Timespan(8, 0)) {}

// Takes the retry delay from a default Settings object, so that default is kept in one place.
TransportFactory::TransportFactory(const Kivo::Timespan& timeout, bool keepAlive,
                                   const Kivo::Timespan& keepAliveTimeout)
    : TransportFactory(timeout, keepAlive, keepAliveTimeout, NotificationDelivery::Settings().retryDelay)
{
}

TransportFactory::TransportFactory(const Kivo::Timespan& timeout, bool keepAlive,
                                   const Kivo::Timespan& keepAliveTimeout, const Kivo::Timespan& retryDelay)
    : _timeout(timeout), _keepAlive(keepAlive), _keepAliveTimeout(keepAliveTimeout),
      _pDelivery(makeDelivery(timeout, keepAlive, keepAliveTimeout, retryDelay))
{
}

TransportFactory::~TransportFactory() = default;

Kivo::Drovik::Transport* TransportFactory::createTransport()
{
    // The transport holds a shared pointer to the delivery, which therefore lives until the
    // factory and its last transport are both gone.
    return new Transport(_pDelivery);
}

void TransportFactory::registerFactory()
{
    Kivo::Drovik::TransportFactoryManager::instance().registerFactory(Transport::PROTOCOL,
                                                                      new TransportFactory);
}

void TransportFactory::registerFactory(const Kivo::Timespan& timeout, bool keepAlive,
                                       const Kivo::Timespan& keepAliveTimeout)
{
    // Settings are fixed when the factory is built; changing them means registering another
    // factory.
    Kivo::Drovik::TransportFactoryManager::instance().registerFactory(
        Transport::PROTOCOL, new TransportFactory(timeout, keepAlive, keepAliveTimeout));
}

void TransportFactory::registerFactory(const Kivo::Timespan& timeout, bool keepAlive,
                                       const Kivo::Timespan& keepAliveTimeout,
                                       const Kivo::Timespan& retryDelay)
{
    Kivo::Drovik::TransportFactoryManager::instance().registerFactory(
        Transport::PROTOCOL, new TransportFactory(timeout, keepAlive, keepAliveTimeout, retryDelay));
}

void TransportFactory::unregisterFactory()
{
    // Uses the same key as the registerFactory overloads, so it applies whichever of them was
    // called.
    Kivo::Drovik::TransportFactoryManager::instance().unregisterFactory(Transport::PROTOCOL);
}

} // namespace GENA
} // namespace UPnP
} // namespace Kivo
