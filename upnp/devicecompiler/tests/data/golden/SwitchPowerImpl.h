//
// SwitchPowerImpl.h
//
// Module:  SwitchPowerImpl
//
// This file has been generated.
// Warning: All changes to this will be lost when the file is re-generated.
//


#ifndef SwitchPowerImpl_INCLUDED
#define SwitchPowerImpl_INCLUDED


#include "SwitchPower.h"
#include "kivo/logger.h"
#include "kivo/mutex.h"


namespace RUdOV {
namespace LampDevice {


class SwitchPowerImpl: public RUdOV::LampDevice::SwitchPower
	/// This is an implementation of the UPnP SwitchPower service.
	///
	/// Note: This header file and the accompanying source file will not be
	/// overwritten or modified by the code generator.
{
public:
	SwitchPowerImpl();
		/// Creates a SwitchPowerImpl.

	virtual ~SwitchPowerImpl();
		/// Destroys the SwitchPowerImpl.

	void getStatus(bool& resultStatus);

	void getTarget(bool& retTargetValue);

	void setTarget(bool newTargetValue);

private:
	Kivo::Logger& _logger;
	Kivo::FastMutex _mutex;
};


} // namespace LampDevice
} // namespace RUdOV


#endif // SwitchPowerImpl_INCLUDED

