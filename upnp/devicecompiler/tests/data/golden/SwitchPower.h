//
// SwitchPower.h
//
// Module:  SwitchPower
//
// This file has been generated.
// Warning: All changes to this will be lost when the file is re-generated.
//


#ifndef SwitchPower_INCLUDED
#define SwitchPower_INCLUDED


#include "kivo/basicevent.h"
#include "kivo/sharedptr.h"
#include "kivo/types.h"
#include "kivo/uri.h"


namespace RUdOV {
namespace LampDevice {


//@ namespace="urn:schemas-upnp-org:service:SwitchPower:1"
//@ remote
class SwitchPower
{
public:
	typedef Kivo::SharedPtr<SwitchPower> Ptr;

	SwitchPower();
		/// Creates a SwitchPower.

	virtual ~SwitchPower();
		/// Destroys the SwitchPower.

	//@ $resultStatus={name="ResultStatus", direction=out}
	//@ name=GetStatus
	//@ replyName=GetStatusResponse
	virtual void getStatus(bool& resultStatus) = 0;

	//@ $retTargetValue={name="RetTargetValue", direction=out}
	//@ name=GetTarget
	//@ replyName=GetTargetResponse
	virtual void getTarget(bool& retTargetValue) = 0;

	//@ $newTargetValue={name="newTargetValue"}
	//@ name=SetTarget
	//@ replyName=SetTargetResponse
	virtual void setTarget(bool newTargetValue) = 0;

	//@ name=Status
	//@ oneway=true
	Kivo::BasicEvent<const bool> statusChanged;
};


} // namespace LampDevice
} // namespace RUdOV


#endif // SwitchPower_INCLUDED

