#include "services/wakeuptask.h"

#include "services/timeservice.h"

namespace Services
{

WakeUpTask::WakeUpTask(TimeService& owner, const std::string& message, const std::string& peer)
    : _pOwner(&owner), _message(message), _peer(peer)
{
}

WakeUpTask::~WakeUpTask() = default;

void WakeUpTask::run()
{
    // The call no longer counts as pending, also when a delegate throws.
    _pOwner->callDue(_peer);
    _pOwner->wakeUp(this, _message);
}

} // namespace Services
