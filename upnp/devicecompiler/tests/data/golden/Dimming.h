//
// Dimming.h
//
// Module:  Dimming
//
// This file has been generated.
// Warning: All changes to this will be lost when the file is re-generated.
//


#ifndef Dimming_INCLUDED
#define Dimming_INCLUDED


#include "kivo/basicevent.h"
#include "kivo/sharedptr.h"
#include "kivo/types.h"
#include "kivo/uri.h"


namespace RUdOV {
namespace LampDevice {


//@ namespace="urn:schemas-upnp-org:service:Dimming:1"
//@ remote
class Dimming
{
public:
	typedef Kivo::SharedPtr<Dimming> Ptr;

	Dimming();
		/// Creates a Dimming.

	virtual ~Dimming();
		/// Destroys the Dimming.

	//@ $retIsRamping={name="retIsRamping", direction=out}
	//@ name=GetIsRamping
	//@ replyName=GetIsRampingResponse
	virtual void getIsRamping(bool& retIsRamping) = 0;

	//@ $retLoadlevelStatus={name="retLoadlevelStatus", direction=out}
	//@ name=GetLoadLevelStatus
	//@ replyName=GetLoadLevelStatusResponse
	virtual void getLoadLevelStatus(Kivo::UInt8& retLoadlevelStatus) = 0;

	//@ $getLoadlevelTarget={name="GetLoadlevelTarget", direction=out}
	//@ name=GetLoadLevelTarget
	//@ replyName=GetLoadLevelTargetResponse
	virtual void getLoadLevelTarget(Kivo::UInt8& getLoadlevelTarget) = 0;

	//@ $retOnEffect={name="retOnEffect", direction=out}
	//@ $retOnEffectLevel={name="retOnEffectLevel", direction=out}
	//@ name=GetOnEffectParameters
	//@ replyName=GetOnEffectParametersResponse
	virtual void getOnEffectParameters(std::string& retOnEffect, Kivo::UInt8& retOnEffectLevel) = 0;

	//@ $retRampPaused={name="retRampPaused", direction=out}
	//@ name=GetRampPaused
	//@ replyName=GetRampPausedResponse
	virtual void getRampPaused(bool& retRampPaused) = 0;

	//@ $retRampRate={name="retRampRate", direction=out}
	//@ name=GetRampRate
	//@ replyName=GetRampRateResponse
	virtual void getRampRate(Kivo::UInt8& retRampRate) = 0;

	//@ $retRampTime={name="retRampTime", direction=out}
	//@ name=GetRampTime
	//@ replyName=GetRampTimeResponse
	virtual void getRampTime(Kivo::UInt32& retRampTime) = 0;

	//@ $retStepDelta={name="retStepDelta", direction=out}
	//@ name=GetStepDelta
	//@ replyName=GetStepDeltaResponse
	virtual void getStepDelta(Kivo::UInt8& retStepDelta) = 0;

	//@ name=PauseRamp
	//@ replyName=PauseRampResponse
	virtual void pauseRamp() = 0;

	//@ name=ResumeRamp
	//@ replyName=ResumeRampResponse
	virtual void resumeRamp() = 0;

	//@ $newLoadlevelTarget={name="newLoadlevelTarget"}
	//@ name=SetLoadLevelTarget
	//@ replyName=SetLoadLevelTargetResponse
	virtual void setLoadLevelTarget(Kivo::UInt8 newLoadlevelTarget) = 0;

	//@ $newOnEffect={name="newOnEffect"}
	//@ name=SetOnEffect
	//@ replyName=SetOnEffectResponse
	virtual void setOnEffect(const std::string& newOnEffect) = 0;

	//@ $newOnEffectLevel={name="newOnEffectLevel"}
	//@ name=SetOnEffectLevel
	//@ replyName=SetOnEffectLevelResponse
	virtual void setOnEffectLevel(Kivo::UInt8 newOnEffectLevel) = 0;

	//@ $newRampRate={name="newRampRate"}
	//@ name=SetRampRate
	//@ replyName=SetRampRateResponse
	virtual void setRampRate(Kivo::UInt8 newRampRate) = 0;

	//@ $newStepDelta={name="newStepDelta"}
	//@ name=SetStepDelta
	//@ replyName=SetStepDeltaResponse
	virtual void setStepDelta(Kivo::UInt8 newStepDelta) = 0;

	//@ name=StartRampDown
	//@ replyName=StartRampDownResponse
	virtual void startRampDown() = 0;

	//@ $newLoadLevelTarget={name="newLoadLevelTarget"}
	//@ $newRampTime={name="newRampTime"}
	//@ name=StartRampToLevel
	//@ replyName=StartRampToLevelResponse
	virtual void startRampToLevel(Kivo::UInt8 newLoadLevelTarget, Kivo::UInt32 newRampTime) = 0;

	//@ name=StartRampUp
	//@ replyName=StartRampUpResponse
	virtual void startRampUp() = 0;

	//@ name=StepDown
	//@ replyName=StepDownResponse
	virtual void stepDown() = 0;

	//@ name=StepUp
	//@ replyName=StepUpResponse
	virtual void stepUp() = 0;

	//@ name=StopRamp
	//@ replyName=StopRampResponse
	virtual void stopRamp() = 0;

	//@ name=IsRamping
	//@ oneway=true
	Kivo::BasicEvent<const bool> isRampingChanged;
	//@ name=LoadLevelStatus
	//@ oneway=true
	Kivo::BasicEvent<const Kivo::UInt8> loadLevelStatusChanged;
	//@ name=RampPaused
	//@ oneway=true
	Kivo::BasicEvent<const bool> rampPausedChanged;
	//@ name=RampRate
	//@ oneway=true
	Kivo::BasicEvent<const Kivo::UInt8> rampRateChanged;
	//@ name=StepDelta
	//@ oneway=true
	Kivo::BasicEvent<const Kivo::UInt8> stepDeltaChanged;
};


} // namespace LampDevice
} // namespace RUdOV


#endif // Dimming_INCLUDED

