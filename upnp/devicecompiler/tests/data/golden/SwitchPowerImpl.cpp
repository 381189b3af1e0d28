//
// SwitchPowerImpl.cpp
//
// Module:  SwitchPowerImpl
//
// This file has been generated.
// Warning: All changes to this will be lost when the file is re-generated.
//


#include "SwitchPowerImpl.h"


namespace RUdOV {
namespace LampDevice {


SwitchPowerImpl::SwitchPowerImpl():
	RUdOV::LampDevice::SwitchPower(),
	_logger(Kivo::Logger::get("RUdOV.LampDevice.SwitchPowerImpl")),
	_mutex()
{
}


SwitchPowerImpl::~SwitchPowerImpl()
{
}


void SwitchPowerImpl::getStatus(bool& resultStatus)
{
	_logger.debug("Entering RUdOV::LampDevice::SwitchPowerImpl::getStatus()");
	Kivo::FastMutex::ScopedLock lock(_mutex);
	
	// TODO: Add implementation for action GetStatus here.
	throw Kivo::NotImplementedException("Action: GetStatus");
}


void SwitchPowerImpl::getTarget(bool& retTargetValue)
{
	_logger.debug("Entering RUdOV::LampDevice::SwitchPowerImpl::getTarget()");
	Kivo::FastMutex::ScopedLock lock(_mutex);
	
	// TODO: Add implementation for action GetTarget here.
	throw Kivo::NotImplementedException("Action: GetTarget");
}


void SwitchPowerImpl::setTarget(bool newTargetValue)
{
	_logger.debug("Entering RUdOV::LampDevice::SwitchPowerImpl::setTarget()");
	Kivo::FastMutex::ScopedLock lock(_mutex);
	
	// TODO: Add implementation for action SetTarget here.
	throw Kivo::NotImplementedException("Action: SetTarget");
}


} // namespace LampDevice
} // namespace RUdOV

