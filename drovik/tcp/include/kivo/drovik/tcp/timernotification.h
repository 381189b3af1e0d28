#ifndef KIVO_DROVIK_TCP_TIMERNOTIFICATION_H
#define KIVO_DROVIK_TCP_TIMERNOTIFICATION_H

#include "kivo/drovik/tcp/timertask.h"
#include "kivo/event.h"
#include "kivo/notification.h"
#include "kivo/timednotificationqueue.h"

#include <atomic>

namespace Kivo
{
namespace Drovik
{
namespace TCP
{

// An entry of a Timer's schedule that carries out its own work on the timer
// thread. execute returns false to end the thread.
class TimerNotification : public Kivo::Notification
{
public:
    explicit TimerNotification(Kivo::TimedNotificationQueue& queue) : _queue(queue) {}

    virtual bool execute() = 0;

    Kivo::TimedNotificationQueue& queue() { return _queue; }

private:
    Kivo::TimedNotificationQueue& _queue;
};

// Ends the timer thread.
class StopNotification : public TimerNotification
{
public:
    explicit StopNotification(Kivo::TimedNotificationQueue& queue) : TimerNotification(queue) {}

    bool execute() override;
};

// Drops everything scheduled. A stop request queued meanwhile survives:
// stopRequested tells whether the timer's destructor is waiting, and then a
// fresh stop is queued so that the wait ends.
class CancelNotification : public TimerNotification
{
public:
    CancelNotification(Kivo::TimedNotificationQueue& queue, const std::atomic<bool>& stopRequested)
        : TimerNotification(queue), _stopRequested(stopRequested)
    {
    }

    bool execute() override;
    // Waits until the timer thread has carried the cancel out.
    void wait() { _finished.wait(); }

private:
    const std::atomic<bool>& _stopRequested;
    Kivo::Event _finished;
};

// Runs its task once, unless the task was cancelled. Whatever the task
// throws goes to the process-wide error handler.
class TaskNotification : public TimerNotification
{
public:
    TaskNotification(Kivo::TimedNotificationQueue& queue, TimerTask::Ptr pTask)
        : TimerNotification(queue), _pTask(pTask)
    {
    }

    bool execute() override;

protected:
    TimerTask::Ptr task() const { return _pTask; }

private:
    TimerTask::Ptr _pTask;
};

// Runs its task and schedules itself again one interval after the previous
// due time (or at once when that is already past: missed runs are not made
// up), until the task is cancelled.
class FixedRateTaskNotification : public TaskNotification
{
public:
    FixedRateTaskNotification(Kivo::TimedNotificationQueue& queue, TimerTask::Ptr pTask, Int32 interval,
                              const Kivo::Timestamp& firstExecution)
        : TaskNotification(queue, pTask), _interval(interval), _nextExecution(firstExecution)
    {
    }

    bool execute() override;

private:
    Int32 _interval;
    // Microseconds of the monotonic clock, as the timer's queue reads them.
    Kivo::Timestamp _nextExecution;
};

} // namespace TCP
} // namespace Drovik
} // namespace Kivo

#endif
