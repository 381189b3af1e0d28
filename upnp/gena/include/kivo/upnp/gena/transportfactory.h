#ifndef KIVO_UPNP_GENA_TRANSPORTFACTORY_H
#define KIVO_UPNP_GENA_TRANSPORTFACTORY_H

#include "kivo/drovik/transportfactory.h"
#include "kivo/timespan.h"

namespace Kivo
{
namespace UPnP
{
namespace GENA
{

// Makes the event transports of "upnp-eventing". An application registers
// one before any event is sent.
class TransportFactory : public Kivo::Drovik::TransportFactory
{
public:
    // Time-out 10 s, no keep-alive, keep-alive time-out 8 s.
    TransportFactory();
    TransportFactory(const Kivo::Timespan& timeout, bool keepAlive, const Kivo::Timespan& keepAliveTimeout);

    Kivo::Drovik::Transport* createTransport() override;

    static void registerFactory();
    static void registerFactory(const Kivo::Timespan& timeout, bool keepAlive,
                                const Kivo::Timespan& keepAliveTimeout);
    static void unregisterFactory();

protected:
    ~TransportFactory() override;

private:
    Kivo::Timespan _timeout;
    bool _keepAlive;
    Kivo::Timespan _keepAliveTimeout;
};

} // namespace GENA
} // namespace UPnP
} // namespace Kivo

#endif
