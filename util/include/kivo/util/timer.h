#ifndef KIVO_UTIL_TIMER_H
#define KIVO_UTIL_TIMER_H

#include "kivo/runnable.h"
#include "kivo/thread.h"
#include "kivo/timednotificationqueue.h"
#include "kivo/timestamp.h"
#include "kivo/util/timertask.h"

#include <memory>

namespace Kivo
{
namespace Util
{

class TimerControls;

// Runs timer tasks on a thread of its own, one at a time in order of due
// time: once, with a fixed delay between the end of one run and the start of
// the next, or at a fixed rate counted from the first due time (a task that
// falls behind runs once at once and keeps its rate from then on; missed
// runs are not repeated). Due times are given as wall-clock instants and
// kept as the same distance from now on the monotonic clock, so that a step
// of the wall clock moves nothing already scheduled; delays and intervals
// are milliseconds, measured on the monotonic clock. Exceptions from a task go to ErrorHandler and
// do not stop the timer.
//
// Scheduling and cancelling may happen on any thread. Neither cancel(true)
// nor the destructor may be called from a task of the same timer.
class Timer : public Runnable
{
public:
    // Starts the timer thread.
    Timer();
    explicit Timer(Thread::Priority priority);
    // Drops every queued run (a run in progress completes) and ends the
    // thread.
    ~Timer() override;

    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;

    // A null task throws NullPointerException.
    void schedule(TimerTask::Ptr pTask, Timestamp time);
    void schedule(TimerTask::Ptr pTask, long delay, long interval);
    void schedule(TimerTask::Ptr pTask, Timestamp time, long interval);
    void scheduleFixedRate(TimerTask::Ptr pTask, long delay, long interval);
    void scheduleFixedRate(TimerTask::Ptr pTask, Timestamp time, long interval);

    // Drops every queued run, including runs scheduled after this call until
    // the timer thread gets to it; the timer then accepts new schedules.
    // Tasks are not marked cancelled. With wait, returns once that is done
    // (at once when called from one of this timer's tasks, where waiting
    // could never end; the queue is emptied as soon as the task returns).
    void cancel(bool wait = false);

protected:
    void run() override;

private:
    TimedNotificationQueue _queue;
    std::unique_ptr<TimerControls> _pControls;
    Thread _thread;
};

} // namespace Util
} // namespace Kivo

#endif
