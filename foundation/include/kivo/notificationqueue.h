#ifndef KIVO_NOTIFICATIONQUEUE_H
#define KIVO_NOTIFICATIONQUEUE_H

#include "kivo/event.h"
#include "kivo/mutex.h"
#include "kivo/notification.h"

#include <deque>

namespace Kivo {

class NotificationCenter;

// A first-in first-out queue of notifications for any number of producers
// and consumers. A notification enqueued while consumers wait is not queued
// but handed straight to the consumer that has waited longest.
//
// The removal operations return a plain pointer that carries one reference
// for the caller; put it straight into a Notification::Ptr.
class NotificationQueue
{
public:
    NotificationQueue();
    // Releases the queued notifications. Waiting consumers must have been
    // released (wakeUpAll) and have returned before the queue goes.
    ~NotificationQueue();

    NotificationQueue(const NotificationQueue&) = delete;
    NotificationQueue& operator=(const NotificationQueue&) = delete;

    // Throw NullPointerException for a null notification.
    void enqueueNotification(Notification::Ptr pNotification);
    // Goes to the front of the queue when nobody waits.
    void enqueueUrgentNotification(Notification::Ptr pNotification);

    // The front notification, or null at once when the queue is empty.
    Notification* dequeueNotification();
    // Waits for a notification; null when woken by wakeUpAll().
    Notification* waitDequeueNotification();
    // Null also when nothing arrived within the time.
    Notification* waitDequeueNotification(long milliseconds);

    // Posts the queued notifications to the centre one by one until the
    // queue is empty. The queue is not locked while the centre delivers, so
    // observers may use the queue.
    void dispatch(NotificationCenter& center);

    // Returns every waiting consumer null; queued notifications stay.
    void wakeUpAll();

    bool empty() const;
    // Queued notifications; waiting consumers are not counted.
    int size() const;
    void clear();
    // Whether at least one consumer is waiting.
    bool hasIdleThreads() const;

    static NotificationQueue& defaultQueue();

private:
    struct WaitInfo
    {
        Notification::Ptr pNotification;
        Event available;
    };

    Notification::Ptr dequeueOne();
    // Waits for a hand-over; a negative time waits without limit.
    Notification* waitDequeue(long milliseconds);
    // Takes a waiting call off the list of waiting consumers if still there.
    void withdraw(WaitInfo& info);
    void handOver(Notification::Ptr& pNotification, bool urgent);

    std::deque<Notification::Ptr> _nfQueue;
    std::deque<WaitInfo*> _waitQueue;
    mutable FastMutex _mutex;
};

} // namespace Kivo

#endif
