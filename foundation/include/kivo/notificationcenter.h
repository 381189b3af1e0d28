#ifndef KIVO_NOTIFICATIONCENTER_H
#define KIVO_NOTIFICATIONCENTER_H

#include "kivo/abstractobserver.h"
#include "kivo/mutex.h"
#include "kivo/notification.h"
#include "kivo/sharedptr.h"

#include <cstddef>
#include <vector>

namespace Kivo {

// Delivers every posted notification synchronously, in the posting thread,
// to every observer registered at that moment, in order of registration.
// The centre keeps its own copy of each observer, so the caller's observer
// may be a temporary. Delivery works on a snapshot of the list taken under
// the lock and runs without it: observers may add or remove observers
// (themselves included) and post again; a change takes effect for later
// posts only.
class NotificationCenter
{
public:
    NotificationCenter();
    // Deletes the stored copies without disabling them.
    ~NotificationCenter();

    NotificationCenter(const NotificationCenter&) = delete;
    NotificationCenter& operator=(const NotificationCenter&) = delete;

    // Registers a copy of the observer at the end of the list; one observer
    // may be registered more than once. A clone() that fails or returns
    // null is refused (NullPointerException for null) and nothing changes.
    void addObserver(const AbstractObserver& observer);
    // Disables and removes the first registration the observer counts as
    // equal; nothing happens when there is none.
    void removeObserver(const AbstractObserver& observer);

    // Throws NullPointerException for a null notification. An exception
    // from an observer ends the delivery and reaches the caller: observers
    // before it have been notified, those after it are not; the list stays.
    void postNotification(Notification::Ptr pNotification);

    bool hasObservers() const;
    std::size_t countObservers() const;

    static NotificationCenter& defaultCenter();

private:
    using ObserverPtr = SharedPtr<AbstractObserver>;
    using ObserverList = std::vector<ObserverPtr>;

    ObserverList _observers;
    mutable Mutex _mutex;
};

} // namespace Kivo

#endif
