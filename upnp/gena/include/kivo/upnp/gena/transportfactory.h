#ifndef KIVO_UPNP_GENA_TRANSPORTFACTORY_H
#define KIVO_UPNP_GENA_TRANSPORTFACTORY_H

#include "kivo/drovik/transportfactory.h"
#include "kivo/timespan.h"

#include <memory>

namespace Kivo
{
namespace UPnP
{
namespace GENA
{

class NotificationDelivery;

// Makes the event transports of "upnp-eventing". An application registers
// one before any event is sent. Its transports queue their events for a
// few delivery threads the factory owns (see Transport); the time-outs
// given here bound each delivery, and a time-out of 0 is no limit.
class TransportFactory : public Kivo::Drovik::TransportFactory
{
public:
    // Time-out 10 s, no keep-alive, keep-alive time-out 8 s.
    TransportFactory();
    TransportFactory(const Kivo::Timespan& timeout, bool keepAlive, const Kivo::Timespan& keepAliveTimeout);
    // As above; a notification that could not be delivered is tried again
    // after retryDelay (5 s unless given), and a subscriber is given up
    // after two failed deliveries in a row.
    TransportFactory(const Kivo::Timespan& timeout, bool keepAlive, const Kivo::Timespan& keepAliveTimeout,
                     const Kivo::Timespan& retryDelay);

    Kivo::Drovik::Transport* createTransport() override;

    static void registerFactory();
    static void registerFactory(const Kivo::Timespan& timeout, bool keepAlive,
                                const Kivo::Timespan& keepAliveTimeout);
    static void registerFactory(const Kivo::Timespan& timeout, bool keepAlive,
                                const Kivo::Timespan& keepAliveTimeout, const Kivo::Timespan& retryDelay);
    static void unregisterFactory();

protected:
    ~TransportFactory() override;

private:
    Kivo::Timespan _timeout;
    bool _keepAlive;
    Kivo::Timespan _keepAliveTimeout;
    // Shared with every transport made here, so it outlives the factory
    // while they deliver.
    std::shared_ptr<NotificationDelivery> _pDelivery;
};

} // namespace GENA
} // namespace UPnP
} // namespace Kivo

#endif
