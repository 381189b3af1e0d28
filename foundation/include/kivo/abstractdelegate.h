#ifndef KIVO_ABSTRACTDELEGATE_H
#define KIVO_ABSTRACTDELEGATE_H

#include "kivo/foundation.h"

namespace Kivo {

// A callback registered with an event: calls a receiver with the sender and
// the event's arguments. Events keep their own copies (clone) and find the
// copy to remove by comparing with an equal delegate (equals).
template <class TArgs>
class AbstractDelegate
{
public:
    AbstractDelegate() = default;
    AbstractDelegate(const AbstractDelegate&) = default;
    AbstractDelegate& operator=(const AbstractDelegate&) = default;
    virtual ~AbstractDelegate() = default;

    // Calls the receiver; false, without calling, once disabled.
    virtual bool notify(const void* sender, TArgs& arguments) = 0;
    // True when other (unwrapped) calls the same receiver the same way.
    virtual bool equals(const AbstractDelegate& other) const = 0;
    // A heap copy that the caller owns.
    virtual AbstractDelegate* clone() const = 0;
    // Stops every later call of this copy; waits for a call in progress.
    virtual void disable() = 0;
    // The delegate to compare against; a wrapping delegate returns the
    // wrapped one.
    virtual const AbstractDelegate* unwrap() const { return this; }
};

} // namespace Kivo

#endif
