#ifndef KIVO_TIMEDNOTIFICATIONQUEUE_H
#define KIVO_TIMEDNOTIFICATIONQUEUE_H

#include "kivo/deadline.h"
#include "kivo/event.h"
#include "kivo/mutex.h"
#include "kivo/notification.h"
#include "kivo/timestamp.h"

#include <map>

namespace Kivo
{

// Notifications with a due time, handed out in order of due time (equal
// times in order of enqueueing) and never before it. Due times are read on
// the wall clock, or, for a queue made for it, on the monotonic clock, which
// no step of the wall clock moves: such a queue takes Deadlines. A consumer
// waits until the earliest entry is due; an enqueue wakes it so that it
// looks at the queue again, and so does any change of the queue made
// meanwhile by another thread (clear, removal).
//
// The removal operations return a plain pointer that carries one reference
// for the caller; put it straight into a Notification::Ptr.
class TimedNotificationQueue
{
public:
    enum class Clock
    {
        WALL,
        MONOTONIC
    };

    explicit TimedNotificationQueue(Clock clock = Clock::WALL);
    ~TimedNotificationQueue();

    TimedNotificationQueue(const TimedNotificationQueue&) = delete;
    TimedNotificationQueue& operator=(const TimedNotificationQueue&) = delete;

    // Throws NullPointerException for a null notification. A queue on the
    // monotonic clock takes the Timestamp's microseconds as a value of
    // MonotonicClock::now(); give it a Deadline instead.
    void enqueueNotification(Notification::Ptr pNotification, Timestamp timestamp);
    // Due at the deadline (never for Deadline::never()); on a queue of the
    // wall clock, as far from now as the deadline is.
    void enqueueNotification(Notification::Ptr pNotification, Deadline due);

    // The earliest entry when it is due, otherwise null at once.
    Notification* dequeueNotification();
    // Waits as long as it takes for an entry to become due.
    Notification* waitDequeueNotification();
    // Null when nothing became due within about the given time.
    Notification* waitDequeueNotification(long milliseconds);

    bool empty() const;
    int size() const;
    void clear();

private:
    // Keyed by the due time in microseconds on the queue's clock.
    using NfQueue = std::multimap<Timestamp::TimeVal, Notification::Ptr>;

    void enqueueAt(Notification::Ptr pNotification, Timestamp::TimeVal due);

    // Takes the earliest entry when it is due; otherwise null, and sets
    // untilDue to the microseconds until the earliest entry is due (or to a
    // negative value when the queue is empty).
    Notification::Ptr dequeueDue(Timestamp::TimeDiff& untilDue);
    // Waits for an enqueue at most interval microseconds (and at most one
    // slice of 8 hours).
    void wait(Timestamp::TimeDiff interval);

    // The current time on the queue's clock, in microseconds.
    Timestamp::TimeVal now() const;

    const Clock _clock;
    NfQueue _nfQueue;
    Event _nfAvailable;
    mutable FastMutex _mutex;
};

} // namespace Kivo

#endif
