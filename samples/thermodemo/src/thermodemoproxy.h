#ifndef KELVIX_THERMODEMOPROXY_H
#define KELVIX_THERMODEMOPROXY_H

#include "ithermodemo.h"

#include "kivo/drovik/proxy.h"

namespace Kelvix
{

// The client side of the temperature conversion service: each call is one
// SOAP request in the service's namespace, with the SOAP action made of
// that namespace and the operation name. Failures of the transport or the
// reply, faults included, reach the caller.
class ThermoDemoProxy : public IThermoDemo, public Kivo::Drovik::Proxy
{
public:
    explicit ThermoDemoProxy(const std::string& objectId);

    const std::string& drovik__typeId() const override;

    void convertTemp(double temperature, const std::string& fromUnit, const std::string& toUnit,
                     double& convertTempResult) override;

protected:
    ~ThermoDemoProxy() override;
};

} // namespace Kelvix

#endif
