//
// SwitchPower.cpp
//
// Module:  SwitchPower
//
// This file has been generated.
// Warning: All changes to this will be lost when the file is re-generated.
//


#include "SwitchPower.h"


namespace RUdOV {
namespace LampDevice {


SwitchPower::SwitchPower():
	statusChanged()
{
}


SwitchPower::~SwitchPower()
{
}


} // namespace LampDevice
} // namespace RUdOV

