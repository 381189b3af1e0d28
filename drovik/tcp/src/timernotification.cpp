/*
 * Does the work of each notification the timer's thread dequeues; the result of execute tells its
 * loop whether to go on. A fixed-rate task puts its own notification back after each run, until
 * the task is cancelled.
 */
#include "kivo/drovik/tcp/timernotification.h"

#include "kivo/errorhandler.h"
#include "kivo/monotonicclock.h"

namespace Kivo
{
namespace Drovik
{
namespace TCP
{

bool StopNotification::execute()
{
    queue().clear();
    return false;
}

bool CancelNotification::execute()
{
    queue().clear();
    // The clear may have dropped the stop queued by the timer's destructor, whose join would then
    // never return.
    if (_stopRequested)
        queue().enqueueNotification(new StopNotification(queue()), Kivo::Timestamp(0));
    _finished.set();
    return true;
}

bool TaskNotification::execute()
{
    if (!_pTask->isCancelled())
    {
        try
        {
            _pTask->setLastExecution(Kivo::Timestamp());
            _pTask->run();
        }
        catch (const Kivo::Exception& exc)
        {
            Kivo::ErrorHandler::handle(exc);
        }
        catch (const std::exception& exc)
        {
            Kivo::ErrorHandler::handle(exc);
        }
        catch (...)
        {
            Kivo::ErrorHandler::handle();
        }
    }
    return true;
}

bool FixedRateTaskNotification::execute()
{
    TaskNotification::execute();
    // Asked again, since the task may have been cancelled while it ran.
    if (!task()->isCancelled())
    {
        const Kivo::Timestamp now(Kivo::MonotonicClock::now());
        _nextExecution += Kivo::Timestamp::TimeDiff(_interval) * 1000;
        // Missed runs are skipped, not made up for: with an interval of 100 ms, a run due at 1000
        // that ends at 1350 is followed by one at 1350, then 1450.
        if (_nextExecution < now)
            _nextExecution = now;
        queue().enqueueNotification(Kivo::Notification::Ptr(this, true), _nextExecution);
    }
    return true;
}

} // namespace TCP
} // namespace Drovik
} // namespace Kivo
