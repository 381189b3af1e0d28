/*
 * Keeps a list of observers and passes each posted notification to them in the order they were
 * added. One mutex guards the list, but observers are called after it has been released. They are
 * stored as clones, so removal finds an entry with equals() and not by address.
 */
#include "kivo/notificationcenter.h"

#include "kivo/bugcheck.h"
#include "kivo/singletonholder.h"

namespace Kivo {

namespace {

SingletonHolder<NotificationCenter> defaultCenterHolder;

} // namespace

NotificationCenter::NotificationCenter() = default;

NotificationCenter::~NotificationCenter() = default;

void NotificationCenter::addObserver(const AbstractObserver& observer)
{
    Mutex::ScopedLock lock(_mutex);
    // A null copy would stay in the list and break every later post and
    // removal that reaches it, so it is refused here.
    ObserverPtr pObserver(observer.clone());
    KIVO_ASSERT_NOT_NULL(pObserver);
    _observers.push_back(pObserver);
}

void NotificationCenter::removeObserver(const AbstractObserver& observer)
{
    Mutex::ScopedLock lock(_mutex);
    for (auto it = _observers.begin(); it != _observers.end(); ++it)
    {
        // A post under way may still hold this observer in its snapshot, so it is disabled as well
        // as erased. Just the first match goes.
        if (observer.equals(**it))
        {
            (*it)->disable();
            _observers.erase(it);
            return;
        }
    }
}

void NotificationCenter::postNotification(Notification::Ptr pNotification)
{
    KIVO_ASSERT_NOT_NULL(pNotification);
    // Working from a copy lets an observer add or remove observers without disturbing the loop
    // below.
    ObserverList snapshot;
    {
        Mutex::ScopedLock lock(_mutex);
        snapshot = _observers;
    }
    for (auto& pObserver : snapshot)
        pObserver->notify(pNotification.get());
}

bool NotificationCenter::hasObservers() const
{
    Mutex::ScopedLock lock(_mutex);
    return !_observers.empty();
}

std::size_t NotificationCenter::countObservers() const
{
    Mutex::ScopedLock lock(_mutex);
    return _observers.size();
}

NotificationCenter& NotificationCenter::defaultCenter()
{
    return *defaultCenterHolder.get();
}

} // namespace Kivo
