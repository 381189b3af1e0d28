#include "kivo/util/timer.h"

#include "kivo/reportederrors.h"

#include "kivo/bugcheck.h"
#include "kivo/deadline.h"
#include "kivo/errorhandler.h"
#include "kivo/event.h"
#include "kivo/monotonicclock.h"
#include "kivo/mutex.h"
#include "kivo/notification.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace Kivo
{
namespace Util
{

namespace
{

// Cancel and stop requests are queued at this due time, earlier than any
// task's, so they overtake every queued run, also runs due at or before the
// epoch. Far enough from the limits that the queue's arithmetic on due
// times never overflows.
const MonotonicClock::TimeVal CONTROL_DUE = std::numeric_limits<MonotonicClock::TimeVal>::min() / 4;
const MonotonicClock::TimeVal LATEST_DUE = std::numeric_limits<MonotonicClock::TimeVal>::max() / 4;

Deadline clampDue(MonotonicClock::TimeVal due)
{
    if (due <= CONTROL_DUE)
        return Deadline::at(CONTROL_DUE + 1);
    if (due > LATEST_DUE)
        return Deadline::at(LATEST_DUE);
    return Deadline::at(due);
}

// Due times are kept on the monotonic clock, so that a step of the wall
// clock neither stops periodic tasks nor runs them early.
Deadline monotonicNow()
{
    return Deadline::at(MonotonicClock::now());
}

// A wall-clock instant as a due time: the same distance from now, kept
// within the queue's range also for instants at the ends of time.
Deadline monotonicDue(const Timestamp& wallTime)
{
    const MonotonicClock::TimeVal now = MonotonicClock::now();
    Timestamp::TimeDiff ahead = 0;
    if (__builtin_sub_overflow(wallTime.epochMicroseconds(), Timestamp().epochMicroseconds(), &ahead))
        ahead = wallTime.epochMicroseconds() < 0 ? CONTROL_DUE : LATEST_DUE;
    return clampDue(now + std::clamp<Timestamp::TimeDiff>(ahead, CONTROL_DUE - now, LATEST_DUE - now));
}

// The due time a number of milliseconds after another, saturating instead
// of overflowing for extreme delays.
Deadline after(Deadline from, long milliseconds)
{
    const Timestamp::TimeDiff limit = LATEST_DUE / 1000;
    const Timestamp::TimeDiff ms = milliseconds > limit    ? limit
                                   : milliseconds < -limit ? -limit
                                                           : milliseconds;
    return clampDue(from.value() + ms * 1000);
}

} // namespace

// The queued form of every request to the timer thread; execute() returns
// false to end the thread.
class TimerNotification : public Notification
{
public:
    using Ptr = AutoPtr<TimerNotification>;

    explicit TimerNotification(TimedNotificationQueue& queue) : _queue(queue) {}

    virtual bool execute() = 0;

    TimedNotificationQueue& queue() { return _queue; }

private:
    TimedNotificationQueue& _queue;
};

// One run of a task.
class TaskNotification : public TimerNotification
{
public:
    TaskNotification(TimedNotificationQueue& queue, TimerTask::Ptr pTask)
        : TimerNotification(queue), _pTask(pTask)
    {
    }

    bool execute() override
    {
        if (!_pTask->isCancelled())
        {
            _pTask->setLastExecution(Timestamp());
            callReportingErrors([this] { _pTask->run(); });
        }
        return true;
    }

    TimerTask::Ptr task() { return _pTask; }

private:
    TimerTask::Ptr _pTask;
};

// Runs of a task with a fixed delay between the end of one and the start of
// the next.
class PeriodicTaskNotification : public TaskNotification
{
public:
    PeriodicTaskNotification(TimedNotificationQueue& queue, TimerTask::Ptr pTask, long interval)
        : TaskNotification(queue, pTask), _interval(interval)
    {
    }

    bool execute() override
    {
        TaskNotification::execute();
        if (!task()->isCancelled())
        {
            const Deadline now = monotonicNow();
            Deadline next = after(now, _interval);
            if (next < now)
                next = now;
            queue().enqueueNotification(Notification::Ptr(this, true), next);
        }
        return true;
    }

private:
    long _interval;
};

// Runs of a task at a fixed rate from its first due time. A run that ends
// late is followed at once by the next, and the rate continues from there.
class FixedRateTaskNotification : public TaskNotification
{
public:
    FixedRateTaskNotification(TimedNotificationQueue& queue, TimerTask::Ptr pTask, long interval,
                              Deadline first)
        : TaskNotification(queue, pTask), _interval(interval), _nextExecution(first)
    {
    }

    bool execute() override
    {
        TaskNotification::execute();
        if (!task()->isCancelled())
        {
            const Deadline now = monotonicNow();
            _nextExecution = after(_nextExecution, _interval);
            if (_nextExecution < now)
                _nextExecution = now;
            queue().enqueueNotification(Notification::Ptr(this, true), _nextExecution);
        }
        return true;
    }

private:
    long _interval;
    Deadline _nextExecution;
};

// The cancel and stop requests not yet settled. Emptying the queue also
// removes requests queued behind the one that does it; those are settled here
// instead (their waiters released, a stop honoured), so that no waiter and no
// destructor is left waiting for a request that will never run.
class TimerControls
{
public:
    void enqueue(TimedNotificationQueue& queue, TimerNotification::Ptr pNf, bool stop);
    // Empties the queue and settles every request it held; false when one of
    // them was a stop. A request queued after the queue was emptied stays
    // queued and runs in its turn: settling it here would let its caller go
    // on while it could still empty the queue of what was scheduled since.
    bool clearAndSettle(TimedNotificationQueue& queue);

private:
    struct Pending
    {
        TimerNotification::Ptr pNf;
        bool stop;
    };
    FastMutex _mutex;
    std::vector<Pending> _pending;
};

// Empties the queue; the timer goes on.
class CancelNotification : public TimerNotification
{
public:
    CancelNotification(TimedNotificationQueue& queue, TimerControls& controls)
        : TimerNotification(queue), _controls(controls)
    {
    }

    bool execute() override { return _controls.clearAndSettle(queue()); }

    void finish() { _finished.set(); }
    void wait() { _finished.wait(); }

private:
    TimerControls& _controls;
    Event _finished;
};

// Empties the queue and ends the timer thread.
class StopNotification : public TimerNotification
{
public:
    StopNotification(TimedNotificationQueue& queue, TimerControls& controls)
        : TimerNotification(queue), _controls(controls)
    {
    }

    bool execute() override
    {
        _controls.clearAndSettle(queue());
        return false;
    }

private:
    TimerControls& _controls;
};

void TimerControls::enqueue(TimedNotificationQueue& queue, TimerNotification::Ptr pNf, bool stop)
{
    // Held across the enqueue, so clearAndSettle() sees every request queued.
    FastMutex::ScopedLock lock(_mutex);
    _pending.push_back(Pending{pNf, stop});
    queue.enqueueNotification(pNf, Deadline::at(CONTROL_DUE));
}

bool TimerControls::clearAndSettle(TimedNotificationQueue& queue)
{
    std::vector<Pending> pending;
    {
        // enqueue() holds the lock while it queues a request, so the requests
        // taken here are exactly those the queue held when it was emptied.
        FastMutex::ScopedLock lock(_mutex);
        queue.clear();
        pending.swap(_pending);
    }
    bool goOn = true;
    for (Pending& p : pending)
    {
        if (p.stop)
            goOn = false;
        else
            static_cast<CancelNotification*>(p.pNf.get())->finish();
    }
    return goOn;
}

Timer::Timer() : _queue(TimedNotificationQueue::Clock::MONOTONIC), _pControls(new TimerControls)
{
    _thread.start(*this);
}

Timer::Timer(Thread::Priority priority)
    : _queue(TimedNotificationQueue::Clock::MONOTONIC), _pControls(new TimerControls)
{
    _thread.setPriority(priority);
    _thread.start(*this);
}

Timer::~Timer()
{
    _pControls->enqueue(_queue, new StopNotification(_queue, *_pControls), true);
    _thread.join();
}

void Timer::schedule(TimerTask::Ptr pTask, Timestamp time)
{
    KIVO_ASSERT_NOT_NULL(pTask);
    _queue.enqueueNotification(new TaskNotification(_queue, pTask), monotonicDue(time));
}

void Timer::schedule(TimerTask::Ptr pTask, long delay, long interval)
{
    KIVO_ASSERT_NOT_NULL(pTask);
    _queue.enqueueNotification(new PeriodicTaskNotification(_queue, pTask, interval),
                               after(monotonicNow(), delay));
}

void Timer::schedule(TimerTask::Ptr pTask, Timestamp time, long interval)
{
    KIVO_ASSERT_NOT_NULL(pTask);
    _queue.enqueueNotification(new PeriodicTaskNotification(_queue, pTask, interval), monotonicDue(time));
}

void Timer::scheduleFixedRate(TimerTask::Ptr pTask, long delay, long interval)
{
    KIVO_ASSERT_NOT_NULL(pTask);
    const Deadline due = after(monotonicNow(), delay);
    _queue.enqueueNotification(new FixedRateTaskNotification(_queue, pTask, interval, due), due);
}

void Timer::scheduleFixedRate(TimerTask::Ptr pTask, Timestamp time, long interval)
{
    KIVO_ASSERT_NOT_NULL(pTask);
    const Deadline due = monotonicDue(time);
    _queue.enqueueNotification(new FixedRateTaskNotification(_queue, pTask, interval, due), due);
}

void Timer::cancel(bool wait)
{
    AutoPtr<CancelNotification> pNf = new CancelNotification(_queue, *_pControls);
    _pControls->enqueue(_queue, pNf, false);
    if (wait && Thread::current() != &_thread)
        pNf->wait();
}

void Timer::run()
{
    for (;;)
    {
        TimerNotification::Ptr pNf = static_cast<TimerNotification*>(_queue.waitDequeueNotification());
        if (!pNf->execute())
            break;
    }
}

} // namespace Util
} // namespace Kivo
