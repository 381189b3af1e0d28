#include "services/wakeuptask.h"

#include "services/timeservice.h"

namespace Services
{

WakeUpTask::WakeUpTask(TimeService& owner, const std::string& message, const TimeService::Caller& caller)
    : _pOwner(&owner), _message(message), _caller(caller)
{
}

WakeUpTask::~WakeUpTask() = default;

void WakeUpTask::run()
{
    // The call no longer counts as pending, also when a delegate throws.
    _pOwner->callDue(_caller);
    _pOwner->wakeUp(this, _message);
}

} // namespace Services
