#ifndef KIVO_DROVIK_TCP_TIMERTASK_H
#define KIVO_DROVIK_TCP_TIMERTASK_H

#include "kivo/autoptr.h"
#include "kivo/refcountedobject.h"
#include "kivo/runnable.h"
#include "kivo/timestamp.h"

#include <atomic>

namespace Kivo
{
namespace Drovik
{
namespace TCP
{

// A task the transport's Timer runs on its thread; subclasses implement run.
// Cancelling only marks the task: it drops out of the schedule at its next
// due time, and a run in progress finishes.
class TimerTask : public Kivo::RefCountedObject, public Kivo::Runnable
{
public:
    using Ptr = Kivo::AutoPtr<TimerTask>;

    TimerTask();

    void cancel() { _cancelled = true; }
    bool isCancelled() const { return _cancelled; }
    // When the task last began to run; the epoch before its first run.
    Kivo::Timestamp lastExecution() const;

protected:
    ~TimerTask() override;

private:
    friend class TaskNotification;

    void setLastExecution(const Kivo::Timestamp& when);

    // Microseconds since the epoch; read by any thread, written by the timer.
    std::atomic<Kivo::Timestamp::TimeVal> _lastExecution;
    std::atomic<bool> _cancelled;
};

} // namespace TCP
} // namespace Drovik
} // namespace Kivo

#endif
