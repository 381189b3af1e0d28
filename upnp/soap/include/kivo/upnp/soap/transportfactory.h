#ifndef KIVO_UPNP_SOAP_TRANSPORTFACTORY_H
#define KIVO_UPNP_SOAP_TRANSPORTFACTORY_H

#include "kivo/drovik/transportfactory.h"

namespace Kivo
{
namespace UPnP
{
namespace SOAP
{

// Makes unconnected UPnP control transports for the transport factory
// manager, all with the factory's keep-alive setting.
class TransportFactory : public Kivo::Drovik::TransportFactory
{
public:
    explicit TransportFactory(bool keepAlive = false);

    Kivo::Drovik::Transport* createTransport() override;

    // Registers (or removes) a factory under "upnp-control".
    static void registerFactory(bool keepAlive = false);
    static void unregisterFactory();

protected:
    ~TransportFactory() override;

private:
    bool _keepAlive;
};

} // namespace SOAP
} // namespace UPnP
} // namespace Kivo

#endif
