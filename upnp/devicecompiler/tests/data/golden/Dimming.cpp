//
// Dimming.cpp
//
// Module:  Dimming
//
// This file has been generated.
// Warning: All changes to this will be lost when the file is re-generated.
//


#include "Dimming.h"


namespace RUdOV {
namespace LampDevice {


Dimming::Dimming():
	isRampingChanged(),
	loadLevelStatusChanged(),
	rampPausedChanged(),
	rampRateChanged(),
	stepDeltaChanged()
{
}


Dimming::~Dimming()
{
}


} // namespace LampDevice
} // namespace RUdOV

