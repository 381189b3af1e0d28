#ifndef KIVO_NOTIFICATIONSTRATEGY_H
#define KIVO_NOTIFICATIONSTRATEGY_H

#include "kivo/foundation.h"

namespace Kivo {

// How an event keeps its delegates and in which order it calls them.
template <class TArgs, class TDelegate>
class NotificationStrategy
{
public:
    NotificationStrategy() = default;
    NotificationStrategy(const NotificationStrategy&) = default;
    NotificationStrategy& operator=(const NotificationStrategy&) = default;
    virtual ~NotificationStrategy() = default;

    // Calls the delegates, on the calling thread.
    virtual void notify(const void* sender, TArgs& arguments) = 0;
    // Keeps a copy of the delegate.
    virtual void add(const TDelegate& delegate) = 0;
    // Disables and drops the first kept delegate equal to the given one.
    virtual void remove(const TDelegate& delegate) = 0;
    // Disables and drops every delegate.
    virtual void clear() = 0;
    virtual bool empty() const = 0;
};

} // namespace Kivo

#endif
