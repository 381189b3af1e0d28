/*
 * Plain value classes for the request and the reply of the conversion operation. The setters store
 * what they get unchecked, so a wrong unit name is kept as it is.
 */
#ifndef KELVIX_THERMODEMOMESSAGES_H
#define KELVIX_THERMODEMOMESSAGES_H

#include <string>

namespace Kelvix
{

// The request element of the "ConvertTemp" operation.
class ConvertTemp
{
public:
    ConvertTemp() = default;
    ConvertTemp(double temperature, const std::string& fromUnit, const std::string& toUnit)
        : _temperature(temperature), _fromUnit(fromUnit), _toUnit(toUnit)
    {
    }
    virtual ~ConvertTemp() = default;

    double getTemperature() const { return _temperature; }
    void setTemperature(double temperature) { _temperature = temperature; }
    // The reference shows later changes by setFromUnit() and is valid only as long as this object.
    const std::string& getFromUnit() const { return _fromUnit; }
    void setFromUnit(const std::string& fromUnit) { _fromUnit = fromUnit; }
    const std::string& getToUnit() const { return _toUnit; }
    void setToUnit(const std::string& toUnit) { _toUnit = toUnit; }

private:
    // The default constructor sets nothing itself; without this initialiser the number would be
    // indeterminate.
    double _temperature = 0;
    std::string _fromUnit;
    std::string _toUnit;
};

// The reply element of the "ConvertTemp" operation.
class ConvertTempResponse
{
public:
    ConvertTempResponse() = default;
    // explicit, so a bare double does not silently become a reply.
    explicit ConvertTempResponse(double convertTempResult) : _convertTempResult(convertTempResult) {}
    virtual ~ConvertTempResponse() = default;

    double getConvertTempResult() const { return _convertTempResult; }
    void setConvertTempResult(double convertTempResult) { _convertTempResult = convertTempResult; }

private:
    double _convertTempResult = 0;
};

} // namespace Kelvix

#endif
