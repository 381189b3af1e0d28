#ifndef KIVO_ABSTRACTOBSERVER_H
#define KIVO_ABSTRACTOBSERVER_H

#include "kivo/notification.h"

namespace Kivo {

// An observer registered with a NotificationCenter. The centre keeps a copy
// of its own, made with clone(), and finds it again with equals(), so a copy
// must count as equal to the observer it was made from.
class AbstractObserver
{
public:
    AbstractObserver();
    AbstractObserver(const AbstractObserver& observer);
    virtual ~AbstractObserver();

    AbstractObserver& operator=(const AbstractObserver& observer);

    // Receives one notification. The poster holds a reference for the whole
    // call; an observer that keeps the notification adds its own. An
    // exception thrown here reaches the poster.
    virtual void notify(Notification* pNf) = 0;
    // Whether both stand for the same receiver.
    virtual bool equals(const AbstractObserver& observer) const = 0;
    // Whether the observer takes notifications of this kind.
    virtual bool accepts(Notification* pNf) const = 0;
    // A new heap copy owned by the caller.
    virtual AbstractObserver* clone() const = 0;
    // Called on the centre's copy when it is removed: deliver no more.
    virtual void disable() = 0;
};

} // namespace Kivo

#endif
