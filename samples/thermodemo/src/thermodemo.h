#ifndef KELVIX_THERMODEMO_H
#define KELVIX_THERMODEMO_H

#include <string>

namespace Kelvix
{

// The temperature conversion service: converts a temperature from one unit
// ("degreeCelsius", "degreeFahrenheit") to another.
class ThermoDemo
{
public:
    virtual ~ThermoDemo() = default;

    virtual void convertTemp(double temperature, const std::string& fromUnit, const std::string& toUnit,
                             double& convertTempResult) = 0;
};

} // namespace Kelvix

#endif
