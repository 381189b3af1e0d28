#ifndef KELVIX_ITHERMODEMO_H
#define KELVIX_ITHERMODEMO_H

#include "kivo/refcountedobject.h"

#include <string>

namespace Kelvix
{

// The remote-object interface of the temperature conversion service,
// implemented by its proxy. The service sends no events.
class IThermoDemo : public virtual Kivo::RefCountedObject
{
public:
    // "ThermoDemo".
    static const std::string& drovik__typeId();

    virtual void convertTemp(double temperature, const std::string& fromUnit, const std::string& toUnit,
                             double& convertTempResult) = 0;

protected:
    ~IThermoDemo() override = default;
};

} // namespace Kelvix

#endif
