#ifndef KIVO_DROVIK_TCP_TIMER_H
#define KIVO_DROVIK_TCP_TIMER_H

#include "kivo/drovik/tcp/timertask.h"
#include "kivo/runnable.h"
#include "kivo/thread.h"
#include "kivo/timednotificationqueue.h"

#include <atomic>

namespace Kivo
{
namespace Drovik
{
namespace TCP
{

// The TCP transport's own timer: one thread, started at construction, runs
// tasks at a fixed rate from a time-ordered schedule. The schedule is kept
// on the monotonic clock, so a step of the wall clock neither stops tasks
// nor hurries them. A long task delays every other task of the timer. The
// destructor waits for a running task.
class Timer : protected Kivo::Runnable
{
public:
    Timer();
    ~Timer() override;

    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;

    // First run after delay milliseconds, then every interval milliseconds.
    void scheduleAtFixedRate(TimerTask::Ptr pTask, Int32 delay, Int32 interval);
    // Drops every scheduled task; with wait, returns once that is done.
    void cancel(bool wait = false);

protected:
    void run() override;

private:
    Kivo::TimedNotificationQueue _queue;
    std::atomic<bool> _stopRequested;
    Kivo::Thread _thread;
};

} // namespace TCP
} // namespace Drovik
} // namespace Kivo

#endif
