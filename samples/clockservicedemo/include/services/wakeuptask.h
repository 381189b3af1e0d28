#ifndef SERVICES_WAKEUPTASK_H
#define SERVICES_WAKEUPTASK_H

#include "kivo/util/timertask.h"
#include "services/timeservice.h"

#include <string>

namespace Services
{

// One pending wake-up call: when the timer runs it, the owner's wakeUp
// fires with the task as sender and the call's message.
class WakeUpTask : public Kivo::Util::TimerTask
{
public:
    // The owner must outlive the task's runs; its timer sees to that.
    WakeUpTask(TimeService& owner, const std::string& message,
               const TimeService::Caller& caller = TimeService::Caller());

    void run() override;

protected:
    ~WakeUpTask() override;

private:
    TimeService* _pOwner;
    std::string _message;
    // The peer that asked for the call, counted against its bounds.
    TimeService::Caller _caller;
};

} // namespace Services

#endif
