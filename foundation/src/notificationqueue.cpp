/*
 * Passes notifications from producers to consumers, which can poll, block or block with a time
 * limit. A producer hands a notification straight to a waiting consumer through its WaitInfo and
 * stores it in the queue only when nobody waits. One mutex guards both the notifications and the
 * list of waiting consumers. dispatch() instead drains the queue into a NotificationCenter.
 */
#include "kivo/notificationqueue.h"

#include "kivo/bugcheck.h"
#include "kivo/notificationcenter.h"
#include "kivo/singletonholder.h"

#include <algorithm>

namespace Kivo {

namespace {

SingletonHolder<NotificationQueue> defaultQueueHolder;

} // namespace

NotificationQueue::NotificationQueue() = default;

NotificationQueue::~NotificationQueue()
{
    clear();
}

void NotificationQueue::enqueueNotification(Notification::Ptr pNotification)
{
    KIVO_ASSERT_NOT_NULL(pNotification);
    handOver(pNotification, false);
}

void NotificationQueue::enqueueUrgentNotification(Notification::Ptr pNotification)
{
    KIVO_ASSERT_NOT_NULL(pNotification);
    handOver(pNotification, true);
}

// Urgency matters just for stored notifications: with A and B queued, an urgent C gives C, A, B,
// and a later urgent D goes ahead of C.
void NotificationQueue::handOver(Notification::Ptr& pNotification, bool urgent)
{
    FastMutex::ScopedLock lock(_mutex);
    if (_waitQueue.empty())
    {
        if (urgent)
            _nfQueue.push_front(pNotification);
        else
            _nfQueue.push_back(pNotification);
    }
    else
    {
        // The consumer that has waited longest is served first.
        WaitInfo* pWI = _waitQueue.front();
        _waitQueue.pop_front();
        // The notification must be in place before set(), because the woken consumer reads it
        // without taking the lock.
        pWI->pNotification = pNotification;
        pWI->available.set();
    }
}

Notification* NotificationQueue::dequeueNotification()
{
    FastMutex::ScopedLock lock(_mutex);
    return dequeueOne().duplicate();
}

Notification* NotificationQueue::waitDequeueNotification()
{
    return waitDequeue(-1);
}

Notification* NotificationQueue::waitDequeueNotification(long milliseconds)
{
    // A negative limit becomes 0, because waitDequeue() takes a negative value to mean waiting
    // without end.
    return waitDequeue(milliseconds < 0 ? 0 : milliseconds);
}

Notification* NotificationQueue::waitDequeue(long milliseconds)
{
    WaitInfo info;
    {
        FastMutex::ScopedLock lock(_mutex);
        Notification::Ptr pNf = dequeueOne();
        if (pNf)
            return pNf.duplicate();
        // Registering under the lock that found the queue empty leaves no gap in which a producer
        // could miss this consumer. The list holds the address of a local variable, so the entry
        // must be gone from it before this method returns.
        _waitQueue.push_back(&info);
    }
    bool served = false;
    try
    {
        if (milliseconds < 0)
        {
            info.available.wait();
            served = true;
        }
        else
        {
            served = info.available.tryWait(milliseconds);
        }
    }
    catch (...)
    {
        withdraw(info);
        throw;
    }
    // On a time-out a producer may still have handed a notification over
    // before withdraw() took the lock; it is returned, not lost.
    if (!served)
        withdraw(info);
    return info.pNotification.duplicate();
}

// Finding no entry is normal here: a producer or wakeUpAll() has then already removed it.
void NotificationQueue::withdraw(WaitInfo& info)
{
    FastMutex::ScopedLock lock(_mutex);
    auto it = std::find(_waitQueue.begin(), _waitQueue.end(), &info);
    if (it != _waitQueue.end())
        _waitQueue.erase(it);
}

void NotificationQueue::dispatch(NotificationCenter& center)
{
    for (;;)
    {
        Notification::Ptr pNf;
        {
            FastMutex::ScopedLock lock(_mutex);
            pNf = dequeueOne();
        }
        if (!pNf)
            break;
        // The lock is free during the call, so an observer may enqueue more, and this loop can
        // pick that up too.
        center.postNotification(pNf);
    }
}

void NotificationQueue::wakeUpAll()
{
    FastMutex::ScopedLock lock(_mutex);
    // No notification is stored, so a consumer woken here finds its pointer still null.
    for (WaitInfo* pWI : _waitQueue)
        pWI->available.set();
    _waitQueue.clear();
}

bool NotificationQueue::empty() const
{
    FastMutex::ScopedLock lock(_mutex);
    return _nfQueue.empty();
}

int NotificationQueue::size() const
{
    FastMutex::ScopedLock lock(_mutex);
    return static_cast<int>(_nfQueue.size());
}

void NotificationQueue::clear()
{
    FastMutex::ScopedLock lock(_mutex);
    _nfQueue.clear();
}

bool NotificationQueue::hasIdleThreads() const
{
    FastMutex::ScopedLock lock(_mutex);
    return !_waitQueue.empty();
}

NotificationQueue& NotificationQueue::defaultQueue()
{
    return *defaultQueueHolder.get();
}

Notification::Ptr NotificationQueue::dequeueOne()
{
    Notification::Ptr pNf;
    if (!_nfQueue.empty())
    {
        pNf = _nfQueue.front();
        _nfQueue.pop_front();
    }
    return pNf;
}

} // namespace Kivo
