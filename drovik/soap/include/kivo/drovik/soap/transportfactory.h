#ifndef KIVO_DROVIK_SOAP_TRANSPORTFACTORY_H
#define KIVO_DROVIK_SOAP_TRANSPORTFACTORY_H

#include "kivo/drovik/soap/serializer.h"
#include "kivo/drovik/transportfactory.h"

namespace Kivo
{
namespace Drovik
{
namespace SOAP
{

// Makes SOAP transports of one SOAP version.
class TransportFactory : public Kivo::Drovik::TransportFactory
{
public:
    TransportFactory();
    explicit TransportFactory(Serializer::SOAPVersion version);

    Kivo::Drovik::Transport* createTransport() override;

    // Registers the "http" scheme with the SOAP session factory and the
    // protocols "soap" and "soap-1.1" (SOAP 1.1) and "soap-1.2" with the
    // transport factory manager.
    static void registerFactory();
    // Undoes registerFactory.
    static void unregisterFactory();

protected:
    ~TransportFactory() override;

private:
    Serializer::SOAPVersion _version;
};

} // namespace SOAP
} // namespace Drovik
} // namespace Kivo

#endif
