#ifndef KIVO_UTIL_TIMERTASK_H
#define KIVO_UTIL_TIMERTASK_H

#include "kivo/autoptr.h"
#include "kivo/refcountedobject.h"
#include "kivo/runnable.h"
#include "kivo/timestamp.h"

#include <atomic>

namespace Kivo
{
namespace Util
{

// Work that a Timer runs once or repeatedly. Derived classes supply run().
// Tasks are counted: the scheduling caller and every queued run hold a
// reference. Any thread may cancel a task; the timer thread looks at the
// flag before and after each run, so a run in progress always completes.
class TimerTask : public RefCountedObject, public Runnable
{
public:
    using Ptr = AutoPtr<TimerTask>;

    TimerTask();

    // Drops every queued run of this task when it comes due and stops its
    // repetitions. A cancelled task stays cancelled.
    void cancel() { _isCancelled = true; }
    bool isCancelled() const { return _isCancelled; }

    // When the timer last started a run of this task; the epoch before the
    // first run.
    Timestamp lastExecution() const { return Timestamp(_lastExecution.load()); }

protected:
    ~TimerTask() override;

private:
    // Set by the timer thread just before each run.
    void setLastExecution(const Timestamp& time) { _lastExecution = time.epochMicroseconds(); }

    std::atomic<Timestamp::TimeVal> _lastExecution;
    std::atomic<bool> _isCancelled;

    friend class TaskNotification;
};

} // namespace Util
} // namespace Kivo

#endif
