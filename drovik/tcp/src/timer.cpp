/*
 * Runs scheduled tasks one after another on a single thread, which takes notifications from a
 * timed queue as they fall due. Stopping and cancelling go through the same queue, so they take
 * effect between tasks, never during one.
 */
#include "kivo/drovik/tcp/timer.h"

#include "kivo/drovik/tcp/timernotification.h"
#include "kivo/monotonicclock.h"

namespace Kivo
{
namespace Drovik
{
namespace TCP
{

namespace
{

// Requests due at the clock's start sort before every scheduled task.
const Kivo::Timestamp IMMEDIATELY(0);

} // namespace

Timer::Timer() : _queue(Kivo::TimedNotificationQueue::Clock::MONOTONIC), _stopRequested(false)
{
    _thread.start(*this);
}

Timer::~Timer()
{
    // Set before the stop is queued: a cancel that clears the queue afterwards sees the flag and
    // queues another stop.
    _stopRequested = true;
    _queue.enqueueNotification(new StopNotification(_queue), IMMEDIATELY);
    _thread.join();
    _queue.clear();
}

void Timer::scheduleAtFixedRate(TimerTask::Ptr pTask, Int32 delay, Int32 interval)
{
    const Kivo::Timestamp first(Kivo::MonotonicClock::now() + Kivo::Timestamp::TimeDiff(delay) * 1000);
    _queue.enqueueNotification(new FixedRateTaskNotification(_queue, pTask, interval, first), first);
}

void Timer::cancel(bool wait)
{
    Kivo::AutoPtr<CancelNotification> pCancel = new CancelNotification(_queue, _stopRequested);
    _queue.enqueueNotification(Kivo::Notification::Ptr(pCancel.get(), true), IMMEDIATELY);
    // A task must not wait here: the cancel is executed by the very thread that runs the task.
    if (wait)
        pCancel->wait();
}

void Timer::run()
{
    for (;;)
    {
        Kivo::AutoPtr<TimerNotification> pNotification =
            dynamic_cast<TimerNotification*>(_queue.waitDequeueNotification());
        if (pNotification && !pNotification->execute())
            break;
    }
}

} // namespace TCP
} // namespace Drovik
} // namespace Kivo
