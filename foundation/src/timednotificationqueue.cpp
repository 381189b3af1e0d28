#include "kivo/timednotificationqueue.h"

#include "kivo/bugcheck.h"
#include "kivo/monotonicclock.h"

#include <algorithm>

namespace Kivo
{

namespace
{

// The longest single wait; due times further away are reached in slices.
const Timestamp::TimeDiff MAX_WAIT = Timestamp::TimeDiff(8) * 3600 * 1000000;

} // namespace

TimedNotificationQueue::TimedNotificationQueue(Clock clock) : _clock(clock) {}

Timestamp::TimeVal TimedNotificationQueue::now() const
{
    return _clock == Clock::MONOTONIC ? MonotonicClock::now() : Timestamp().epochMicroseconds();
}

TimedNotificationQueue::~TimedNotificationQueue()
{
    clear();
}

void TimedNotificationQueue::enqueueNotification(Notification::Ptr pNotification, Timestamp timestamp)
{
    enqueueAt(pNotification, timestamp.epochMicroseconds());
}

void TimedNotificationQueue::enqueueNotification(Notification::Ptr pNotification, Deadline due)
{
    if (_clock == Clock::MONOTONIC || due.isNever())
    {
        enqueueAt(pNotification, due.value());
        return;
    }
    // The monotonic clock is read first, so that the wall-clock due time is
    // never earlier than the deadline.
    const Timestamp::TimeDiff ahead = due.value() - MonotonicClock::now();
    enqueueAt(pNotification, now() + ahead);
}

void TimedNotificationQueue::enqueueAt(Notification::Ptr pNotification, Timestamp::TimeVal due)
{
    KIVO_ASSERT_NOT_NULL(pNotification);
    FastMutex::ScopedLock lock(_mutex);
    // upper_bound keeps entries with equal due times in order of enqueueing.
    _nfQueue.emplace_hint(_nfQueue.upper_bound(due), due, pNotification);
    _nfAvailable.set();
}

Notification* TimedNotificationQueue::dequeueNotification()
{
    Timestamp::TimeDiff untilDue;
    return dequeueDue(untilDue).duplicate();
}

// The consumer never keeps hold of an entry across a wait: after every wait
// (one slice of at most 8 hours) it looks at the queue afresh, so another
// thread may clear the queue or take entries meanwhile, and a step of the
// wall clock is noticed at the next look.
Notification* TimedNotificationQueue::waitDequeueNotification()
{
    for (;;)
    {
        Timestamp::TimeDiff untilDue;
        Notification::Ptr pNf = dequeueDue(untilDue);
        if (pNf)
            return pNf.duplicate();
        if (untilDue < 0)
            _nfAvailable.wait();
        else
            wait(untilDue);
    }
}

Notification* TimedNotificationQueue::waitDequeueNotification(long milliseconds)
{
    const Deadline deadline = Deadline::within(Timespan(Timespan::TimeDiff(milliseconds) * 1000));
    for (;;)
    {
        Timestamp::TimeDiff untilDue;
        Notification::Ptr pNf = dequeueDue(untilDue);
        if (pNf)
            return pNf.duplicate();
        if (deadline.hasPassed())
            return nullptr;
        const Timestamp::TimeDiff remaining = deadline.remaining().totalMicroseconds();
        wait(untilDue < 0 ? remaining : std::min(untilDue, remaining));
    }
}

bool TimedNotificationQueue::empty() const
{
    FastMutex::ScopedLock lock(_mutex);
    return _nfQueue.empty();
}

int TimedNotificationQueue::size() const
{
    FastMutex::ScopedLock lock(_mutex);
    return static_cast<int>(_nfQueue.size());
}

void TimedNotificationQueue::clear()
{
    FastMutex::ScopedLock lock(_mutex);
    _nfQueue.clear();
}

Notification::Ptr TimedNotificationQueue::dequeueDue(Timestamp::TimeDiff& untilDue)
{
    FastMutex::ScopedLock lock(_mutex);
    untilDue = -1;
    if (_nfQueue.empty())
        return nullptr;
    auto it = _nfQueue.begin();
    Timestamp::TimeDiff diff = it->first - now();
    if (diff > 0)
    {
        untilDue = diff;
        return nullptr;
    }
    Notification::Ptr pNf = it->second;
    _nfQueue.erase(it);
    return pNf;
}

void TimedNotificationQueue::wait(Timestamp::TimeDiff interval)
{
    // Rounded up, so an entry is never handed out before its time.
    const Timestamp::TimeDiff slice = std::min(interval, MAX_WAIT);
    _nfAvailable.tryWait(long((slice + 999) / 1000));
}

} // namespace Kivo
