/*
 * Keeps the time of a task's last run as an atomic number of microseconds, so other threads can
 * read it while the timer sets it.
 */
#include "kivo/drovik/tcp/timertask.h"

namespace Kivo
{
namespace Drovik
{
namespace TCP
{

TimerTask::TimerTask() : _lastExecution(0), _cancelled(false) {}

TimerTask::~TimerTask() = default;

// Gives the epoch until the task has first run.
Kivo::Timestamp TimerTask::lastExecution() const
{
    return Kivo::Timestamp(_lastExecution.load());
}

void TimerTask::setLastExecution(const Kivo::Timestamp& when)
{
    _lastExecution = when.epochMicroseconds();
}

} // namespace TCP
} // namespace Drovik
} // namespace Kivo
