/*
 * Keeps the lamp's switch flag and level as independent values and logs each write, even one that
 * changes nothing; the level is stored as given, so callers limit it.
 */
#include "lightservices/dimmablelight.h"

#include "kivo/format.h"

namespace LightServices
{

DimmableLight::DimmableLight() : _status(false), _level(100), _logger(Kivo::Logger::get("DimmableLight")) {}

void DimmableLight::on()
{
    _status = true;
    _logger.information("The light is now ON");
}

void DimmableLight::off()
{
    _status = false;
    _logger.information("The light is now OFF");
}

void DimmableLight::setLevel(Kivo::UInt8 level)
{
    _level = level;
    _logger.information(Kivo::format("Level is now %u %%", static_cast<unsigned>(level)));
}

} // namespace LightServices
